#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/trigger_contacts.h"

namespace qv {

class BulletVehicle;
class Collider;
class Component;
class Object;
class Runtime;

// Private to the physics sources, like everything that includes Bullet.
//
// The world on Bullet. Every fixed step: push what the game changed (poses set by hand, the
// kinematic flag, velocities, forces) into Bullet, let the cars read their controls, step, find
// the trigger entries, write the moving bodies' poses back. Entries are delivered once the
// frame's steps are done, in trigger order.
//
// Everything that decides the outcome runs in a fixed order (the order components joined), so
// the same inputs give the same run.
class BulletWorld final : public PhysicsSystem {
public:
    explicit BulletWorld(Runtime& rt);
    ~BulletWorld() override;
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    void step(double scaled_delta) override;
    void clear() override;
    void add_collider(Collider& c) override;
    void remove_collider(Collider& c) override;
    void add_body(RigidBody& rb) override;
    void remove_body(RigidBody& rb) override;
    void add_car(CarController& car) override;
    void remove_car(CarController& car) override;
    long long steps_taken() const override { return steps_; }
    bool drawn_pose(const Object& o, Vec3& position, Quat& rotation) const override;
    void moving_objects(std::vector<const Object*>& out) const override;

    // Adds every collider and body that is already live in the runtime's scenes.
    void adopt_live_components();

private:
    // What a Bullet object's user index says its user pointer is.
    static constexpr int kPieceTag = 1;  // a ColliderEntry: a static piece or a trigger
    static constexpr int kBodyTag = 2;   // a BodyEntry

    struct BodyEntry;
    // A collider in the world: on its own as a static piece or a trigger, or part of a body.
    struct ColliderEntry {
        Collider* collider = nullptr;
        std::uint64_t serial = 0;
        bool trigger = false;
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btCollisionObject> object;  // static piece or trigger
        BodyEntry* owner = nullptr;
        Vec3 position{0, 0, 0};  // the object's world pose last pushed
        Quat rotation{1, 0, 0, 0};
        // What the shape was built from, to notice the game changing it.
        ColliderShape built;
        Vec3 built_center{0, 0, 0};
        Vec3 built_scale{1, 1, 1};
        // The object and its parents with their transforms' change counts as last seen: the
        // world pose and scale are derived again only when one of them differs, so a level's
        // static pieces cost a step a few comparisons each.
        struct Link {
            const Object* object;
            std::uint32_t changes;
        };
        std::vector<Link> chain;
        bool moved = true;  // since the step before
    };
    struct BodyEntry {
        RigidBody* rb = nullptr;
        std::uint64_t serial = 0;
        std::vector<ColliderEntry*> colliders;  // by serial
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<btEmptyShape> empty;
        std::unique_ptr<btRigidBody> body;
        std::unique_ptr<BulletVehicle> vehicle;
        bool in_world = false;
        bool configured = false;
        // The mode now in Bullet, to notice the game changing it.
        bool kinematic = false;
        float mass = 0;
        float drag = -1, angular_drag = -1;
        bool gravity = true;
        // The pose last written or pushed, to notice a transform set by hand: local for a
        // dynamic body, world for a kinematic one.
        Vec3 local_position{0, 0, 0};
        Quat local_rotation{1, 0, 0, 0};
        // A dynamic body's world pose before and after the last step, to draw it in between.
        Vec3 before_position{0, 0, 0}, after_position{0, 0, 0};
        Quat before_rotation{1, 0, 0, 0}, after_rotation{1, 0, 0, 0};
        bool stepped = false;
    };
    struct Found {
        std::weak_ptr<Component> trigger;
        std::weak_ptr<Component> collider;
    };

    // The steps (bullet_world.cpp).
    void fixed_step();
    void push_game_changes();
    void refresh_changed_shapes();
    void write_back();

    // What the steps find touching (bullet_contacts.cpp).
    void find_trigger_entries();
    // What each car's body touches after a step, gathered over the frame (CarController::contact).
    void find_car_contacts();
    void deliver_entries();
    const ColliderEntry* trigger_entry(const btCollisionObject* o) const;

    // Colliders and bodies joining and leaving, their shapes and modes (bullet_bodies.cpp).
    // Puts a collider into the world as a piece, a trigger or a part of its body.
    void place(ColliderEntry& e);
    // Takes it out again; a body it was part of is rebuilt without it.
    void unplace(ColliderEntry& e);
    BodyEntry* owner_of(const Object& o) const;
    // Gives the body the shape of its colliders as they are now; the old shape goes after.
    void build_body_shape(BodyEntry& b);
    static btCollisionShape* shape_of(const BodyEntry& b);
    void rebuild_body(BodyEntry& b);
    void apply_mode(BodyEntry& b);
    void attach_vehicle(BodyEntry& b);
    // Builds the shape of a collider as it is now and notes what it was built from.
    std::unique_ptr<btCollisionShape> make_shape(ColliderEntry& e) const;
    btTransform collider_world_pose(const ColliderEntry& e) const;
    // Whether the object or a parent has moved, turned or been scaled since the last call.
    static bool chain_changed(ColliderEntry& e);

    Runtime& rt_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;

    // Join order is the order of everything that touches Bullet; the maps only look up.
    std::vector<std::unique_ptr<ColliderEntry>> colliders_;  // a removed one has no collider
    std::size_t removed_colliders_ = 0;
    std::vector<std::unique_ptr<BodyEntry>> bodies_;
    std::unordered_map<const Collider*, ColliderEntry*> collider_index_;
    std::unordered_map<const RigidBody*, BodyEntry*> body_index_;
    std::unordered_map<const Object*, BodyEntry*> body_by_object_;
    std::uint64_t next_serial_ = 1;

    TriggerContacts contacts_;
    std::vector<Found> found_;
    double accumulator_ = 0;
    long long steps_ = 0;
};

}  // namespace qv
