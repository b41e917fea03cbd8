#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv {

class BulletWorld;

// A body the physical world moves: the colliders on its object (and on children without a body
// of their own) give its shape. Its pose and the object's transform are kept in step: the world
// writes the pose back after every fixed step, and a transform set by hand (a reset, a spawn)
// puts the body there before the next one. A kinematic body is not moved by the world; it
// follows its transform and pushes dynamic bodies aside. A hidden object's body leaves the world;
// shown again, it starts at rest where its transform says.
class RigidBody : public Component {
public:
    float mass = 1;  // kilograms
    float drag = 0;  // linear damping, per second
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    // Off, the body passes through trigger volumes unseen: a car of the traffic takes no coin
    // and finishes no level. Read when the body joins the world.
    bool entersTriggers = true;

    // Metres per second and radians per second, in world space.
    Vec3 velocity() const { return velocity_; }
    Vec3 angular_velocity() const { return angular_velocity_; }
    // Take effect at the next fixed step; a kinematic body ignores them.
    void set_velocity(const Vec3& v);
    void set_angular_velocity(const Vec3& w);
    void set_kinematic(bool kinematic) { isKinematic = kinematic; }
    // A force in newtons through the centre of mass, for the next fixed step only.
    void add_force(const Vec3& force) { pending_force_ += force; }

    // Whether the body is in the world now (its object shown, the component on, a world there).
    bool in_world() const { return in_world_; }
    // Whether the world let the body fall asleep at rest.
    bool sleeping() const { return sleeping_; }

    void on_enable() override;
    void on_disable() override;

    static void bind(Binder<RigidBody>& b);

private:
    friend class BulletWorld;

    Vec3 velocity_{0, 0, 0};
    Vec3 angular_velocity_{0, 0, 0};
    Vec3 pending_force_{0, 0, 0};
    bool velocity_set_ = false;
    bool angular_velocity_set_ = false;
    bool in_world_ = false;
    bool sleeping_ = false;
};

}  // namespace qv
