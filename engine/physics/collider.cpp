/*
 * Keeps a collider in the physical world while it is enabled, and finds the body it moves with by
 * walking up the parents.
 */
#include "engine/physics/collider.h"

#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv {

RigidBody* Collider::attached_rigidbody() const {
    // A switched-off body is passed over, so one further up can take the collider.
    for (Object* o = &object(); o; o = o->parent())
        if (auto* rb = o->get_component<RigidBody>(); rb && rb->active_and_enabled()) return rb;
    return nullptr;
}

void Collider::on_enable() {
    if (PhysicsSystem* p = runtime().physics()) p->add_collider(*this);
}

void Collider::on_disable() {
    if (PhysicsSystem* p = runtime().physics()) p->remove_collider(*this);
}

}  // namespace qv
