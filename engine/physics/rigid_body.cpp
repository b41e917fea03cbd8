/*
 * Tracks a rigid body's entry to and exit from the physical world, and the velocities set on it by
 * hand. Setters only store a value and raise a flag here. Enabling wipes both before the body is
 * registered, and disabling takes it out again.
 */
#include "engine/physics/rigid_body.h"

#include "engine/physics/physics_system.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv {

void RigidBody::set_velocity(const Vec3& v) {
    // The getter returns this value at once, but one set before on_enable is lost, as enabling
    // zeroes it.
    velocity_ = v;
    velocity_set_ = true;
}

void RigidBody::set_angular_velocity(const Vec3& w) {
    angular_velocity_ = w;
    angular_velocity_set_ = true;
}

void RigidBody::on_enable() {
    // Shown again, the body starts at rest.
    velocity_ = angular_velocity_ = pending_force_ = Vec3{0, 0, 0};
    velocity_set_ = angular_velocity_set_ = false;
    // Comes after the reset, so the world is handed a body already at rest.
    if (PhysicsSystem* p = runtime().physics()) p->add_body(*this);
}

void RigidBody::on_disable() {
    if (PhysicsSystem* p = runtime().physics()) p->remove_body(*this);
    in_world_ = false;
    sleeping_ = false;
}

void RigidBody::bind(Binder<RigidBody>& b) {
    // From a can to a lorry: beyond, the solver's numbers stop meaning anything.
    b.field("mass", &RigidBody::mass, within(0.01f, 100000.0f))
        .field("drag", &RigidBody::drag, within(0.0f, 1000.0f))
        .field("angularDrag", &RigidBody::angularDrag, within(0.0f, 1000.0f))
        .field("useGravity", &RigidBody::useGravity)
        .field("isKinematic", &RigidBody::isKinematic)
        .field("entersTriggers", &RigidBody::entersTriggers)
        .validate([](RigidBody& r) -> std::string {
            // Negated comparisons also refuse NaN, which a plain mass <= 0 would let through.
            if (!(r.mass > 0)) return "mass: must be above 0";
            if (!(r.drag >= 0) || !(r.angularDrag >= 0)) return "drag: must be 0 or more";
            return {};
        });
}
QV_COMPONENT(RigidBody);

}  // namespace qv
