#include "engine/physics/bullet_world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_physics.h"
#include "engine/physics/bullet_vehicle.h"
#include "engine/physics/car_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

// The world and its steps; how colliders and bodies join it is in bullet_bodies.cpp, what a step
// finds touching in bullet_contacts.cpp.

namespace qv {

using namespace bullet;

namespace {

constexpr float kGravity = -9.81f;
// The accumulator counts a step due when it is this close to one, so 60 frames of 1/60 s are
// exactly 60 steps despite rounding.
constexpr double kStepSlack = 1e-9;
constexpr int kPoolSize = 256;

}  // namespace

std::unique_ptr<PhysicsSystem> make_bullet_physics(Runtime& rt) {
    auto world = std::make_unique<BulletWorld>(rt);
    // Components that were already enabled when the world is made are taken in here.
    world->adopt_live_components();
    return world;
}

BulletWorld::BulletWorld(Runtime& rt) : rt_(rt) {
    // Bullet's default pools hold 4,096 contact manifolds and collision algorithms, 4 MB made
    // and touched up front; a level has a few dozen touching pairs at once (a car on its road),
    // and a pool that runs out takes more from the heap.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kPoolSize;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kPoolSize;
    // Each of these objects keeps raw pointers to the ones it is given, so the configuration comes
    // first and world_ last, and the others have to outlive world_.
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                       solver_.get(), config_.get());
    world_->setGravity(btVector3(0, kGravity, 0));
    // Static pieces keep their bounds until they are moved; only moving things are refreshed.
    world_->setForceUpdateAllAabbs(false);
}

BulletWorld::~BulletWorld() {
    // Bodies and pieces leave before the world that holds them goes.
    clear();
}

// The order in which components turn up does not matter: a collider met before its body first
// becomes a static piece, and add_body then takes it over.
void BulletWorld::adopt_live_components() {
    for (Object* root : rt_.roots())
        root->walk([this](Object& o) {
            if (!o.active_in_hierarchy()) return;
            for (auto& c : o.components()) {
                if (!c->active_and_enabled()) continue;
                if (auto* rb = dynamic_cast<RigidBody*>(c.get()))
                    add_body(*rb);
                else if (auto* col = dynamic_cast<Collider*>(c.get()))
                    add_collider(*col);
            }
        });
}

// Every RigidBody still listed has to be alive here, since its in_world_ flag is written. An owned
// collider has no object of its own and leaves with its body. Vehicles go first because they refer
// to the body and the world.
void BulletWorld::clear() {
    for (auto& b : bodies_) {
        b->vehicle.reset();
        if (b->in_world) world_->removeRigidBody(b->body.get());
        b->rb->in_world_ = false;
    }
    for (auto& e : colliders_)
        if (e->object) world_->removeCollisionObject(e->object.get());
    bodies_.clear();
    colliders_.clear();
    removed_colliders_ = 0;
    collider_index_.clear();
    body_index_.clear();
    body_by_object_.clear();
    contacts_.clear();
    found_.clear();
}

void BulletWorld::step(double scaled_delta) {
    if (!(scaled_delta > 0)) return;
    for (auto& b : bodies_)
        if (b->vehicle)
            if (CarController* car = b->vehicle->controller()) car->contact_ = CarContact{};
    accumulator_ += scaled_delta;
    int taken = 0;
    while (accumulator_ + kStepSlack >= kFixedStep && taken < kMaxStepsPerFrame) {
        accumulator_ = std::max(0.0, accumulator_ - kFixedStep);
        fixed_step();
        ++taken;
    }
    if (accumulator_ + kStepSlack >= kFixedStep) accumulator_ = std::fmod(accumulator_, kFixedStep);
    deliver_entries();
}

void BulletWorld::fixed_step() {
    push_game_changes();
    for (auto& b : bodies_)
        if (!b->kinematic) {
            const btTransform& pose = b->body->getWorldTransform();
            b->before_position = to_vec(pose.getOrigin());
            b->before_rotation = to_quat(pose.getRotation());
        }
    for (auto& b : bodies_)
        if (b->vehicle) b->vehicle->before_step(kFixedStep);
    world_->stepSimulation(static_cast<btScalar>(kFixedStep), 0, static_cast<btScalar>(kFixedStep));
    ++steps_;
    find_trigger_entries();
    find_car_contacts();
    write_back();
}

// Finds colliders whose trigger flag, shape, centre or scale no longer match what was last built.
// A part of a body gets a new shape inside that body; a static piece, a trigger or a collider
// whose trigger flag flipped is taken out and placed afresh, which also picks its owner again.
void BulletWorld::refresh_changed_shapes() {
    for (auto& ep : colliders_) {
        ColliderEntry& e = *ep;
        if (!e.collider) continue;  // removed
        const Collider& c = *e.collider;
        // chain_changed records the new state as it compares, so a second call in the same step
        // would report no change. The answer is kept in e.moved for the pose update at the end of
        // push_game_changes.
        e.moved = chain_changed(e);
        // The world scale can only differ if a transform in the chain changed, so it is worked out
        // only for entries that moved.
        if (c.isTrigger == e.trigger && c.shape() == e.built && c.center == e.built_center &&
            (!e.moved || c.transform().lossy_scale() == e.built_scale))
            continue;
        if (BodyEntry* owner = e.owner; owner && c.isTrigger == e.trigger) {
            // The old shape goes only once the body holds the new one.
            auto old = std::move(e.shape);
            e.shape = make_shape(e);
            rebuild_body(*owner);
            continue;
        }
        // Same serial: a trigger rebuilt in place does not report the colliders inside again.
        unplace(e);
        place(e);
    }
}

// Shapes are refreshed first: that sets e.moved for the last loop here and puts bodies into their
// final shape before forces and velocities reach them.
void BulletWorld::push_game_changes() {
    refresh_changed_shapes();
    for (auto& bp : bodies_) {
        BodyEntry& b = *bp;
        RigidBody& rb = *b.rb;
        // The right-hand sides are the values apply_mode last used, so plain field edits by the
        // game are noticed here without any setter.
        if (rb.isKinematic != b.kinematic || rb.mass != b.mass || rb.drag != b.drag ||
            rb.angularDrag != b.angular_drag || rb.useGravity != b.gravity)
            apply_mode(b);
        btRigidBody& body = *b.body;
        Transform& t = rb.transform();
        if (b.kinematic) {
            // A kinematic body follows its transform wherever it is set, through its parents
            // too; Bullet takes its velocity from the move.
            const Vec3 p = t.position();
            const Quat q = t.rotation();
            // For a kinematic body local_position and local_rotation hold the world pose, so a
            // moving parent counts as a move. For a dynamic body they hold the local pose.
            if (p != b.local_position || q != b.local_rotation) {
                b.local_position = p;
                b.local_rotation = q;
                body.setWorldTransform(to_bt(p, q));
            }
            // Velocities and forces set on a kinematic body are dropped, so they do not come into
            // effect later if it turns dynamic.
            rb.velocity_set_ = rb.angular_velocity_set_ = false;
            rb.pending_force_ = Vec3{0, 0, 0};
            continue;
        }
        // The comparison is exact on purpose: write_back stores the local pose as read back from
        // the transform, so any difference comes from outside the simulation. A moved parent alone
        // leaves the local pose equal and does not make the body jump.
        if (t.local_position() != b.local_position || t.local_rotation() != b.local_rotation) {
            // Moved by hand since the last step: the body jumps there.
            const btTransform pose = to_bt(t.position(), t.rotation());
            body.setWorldTransform(pose);
            body.setInterpolationWorldTransform(pose);
            b.local_position = t.local_position();
            b.local_rotation = t.local_rotation();
            // A sleeping body is not simulated, so every change from the game has to wake it.
            body.activate(true);
        }
        if (rb.velocity_set_) {
            body.setLinearVelocity(to_bt(rb.velocity_));
            rb.velocity_set_ = false;
            body.activate(true);
        }
        if (rb.angular_velocity_set_) {
            body.setAngularVelocity(to_bt(rb.angular_velocity_));
            rb.angular_velocity_set_ = false;
            body.activate(true);
        }
        // Bullet clears applied forces when stepSimulation ends, and the pending sum is zeroed
        // here, so a force acts for one fixed step even when the frame takes several.
        if (rb.pending_force_ != Vec3{0, 0, 0}) {
            body.applyCentralForce(to_bt(rb.pending_force_));
            rb.pending_force_ = Vec3{0, 0, 0};
            body.activate(true);
        }
    }
    for (auto& ep : colliders_) {
        ColliderEntry& e = *ep;
        // Removed colliders and parts of a body have no object, so this test also keeps the null
        // collider of a removed entry from being read.
        if (!e.object || !e.moved) continue;
        const Transform& t = e.collider->transform();
        const Vec3 p = t.position();
        const Quat q = t.rotation();
        if (p == e.position && q == e.rotation) continue;
        e.position = p;
        e.rotation = q;
        e.object->setWorldTransform(collider_world_pose(e));
        // Bounds of static pieces are not refreshed by the step itself, so without this a moved
        // piece would still be looked for in its old place.
        world_->updateSingleAabb(e.object.get());
    }
}

void BulletWorld::write_back() {
    for (auto& bp : bodies_) {
        BodyEntry& b = *bp;
        RigidBody& rb = *b.rb;
        btRigidBody& body = *b.body;
        if (!b.kinematic) {
            const btTransform& pose = body.getWorldTransform();
            Transform& t = rb.transform();
            b.after_position = to_vec(pose.getOrigin());
            b.after_rotation = to_quat(pose.getRotation());
            b.stepped = true;
            t.set_position(b.after_position);
            t.set_rotation(b.after_rotation);
            b.local_position = t.local_position();
            b.local_rotation = t.local_rotation();
        }
        rb.velocity_ = to_vec(body.getLinearVelocity());
        rb.angular_velocity_ = to_vec(body.getAngularVelocity());
        rb.sleeping_ = body.getActivationState() == ISLAND_SLEEPING;
        if (b.vehicle) b.vehicle->after_step();
    }
}

bool BulletWorld::drawn_pose(const Object& o, Vec3& position, Quat& rotation) const {
    auto it = body_by_object_.find(&o);
    if (it == body_by_object_.end()) return false;
    const BodyEntry& b = *it->second;
    const Transform& t = o.transform();
    if (b.kinematic || !b.stepped || !b.in_world || t.local_position() != b.local_position ||
        t.local_rotation() != b.local_rotation)
        return false;
    const float along = static_cast<float>(std::clamp(accumulator_ / kFixedStep, 0.0, 1.0));
    position = glm::mix(b.before_position, b.after_position, along);
    rotation = glm::slerp(b.before_rotation, b.after_rotation, along);
    return true;
}

void BulletWorld::moving_objects(std::vector<const Object*>& out) const {
    for (auto& b : bodies_)
        if (!b->kinematic && b->stepped && b->in_world) out.push_back(&b->rb->object());
}

}  // namespace qv
