/*
 * Handles a trigger entry in two stages: the effect and cameras switch at once for any collider,
 * then a tagged vehicle is frozen and the object lists are swapped after a delay. The three steps
 * are also bound as operations, which run without the tag check or the delay.
 */
#include "game/vehicle/object_activate_deactivate.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/object.h"

namespace qv::game {

void Object_Activate_Deactivate::on_trigger_enter(Collider& other) {
    ParticleActivate();
    CameraActivate();
    Object& vehicle = other.object();
    // The tag is compared on the collider's own object, not on the body it is attached to.
    if (vehicle.tag != kCaravanTag) return;
    RigidBody* body = vehicle.get_component<RigidBody>();
    // The body may belong to another object than the collider's, so the attached one is the
    // fallback. With neither, the swap is still scheduled.
    if (!body) body = other.attached_rigidbody();
    if (body) body->set_kinematic(true);
    // A scheduled call rather than a routine: the swap still happens if this object is hidden
    // meanwhile, and every entry schedules one more.
    invoke(kSwapDelay, [this] { ObjectActivateDeactivate(); });
}

void Object_Activate_Deactivate::ParticleActivate() {
    show(Particle, true);
}

void Object_Activate_Deactivate::CameraActivate() {
    show(CameraAct, true);
    show(CameraActTwo, false);
}

void Object_Activate_Deactivate::ObjectActivateDeactivate() {
    // Showing runs before hiding, so an object in both lists ends up hidden.
    for (const auto& o : ActivateObjects) show(o, true);
    for (const auto& o : DeactivateObject) show(o, false);
}

void Object_Activate_Deactivate::bind(Binder<Object_Activate_Deactivate>& b) {
    b.field("ActivateObjects", &Object_Activate_Deactivate::ActivateObjects)
        .field("DeactivateObject", &Object_Activate_Deactivate::DeactivateObject)
        .field("Particle", &Object_Activate_Deactivate::Particle)
        .field("CameraAct", &Object_Activate_Deactivate::CameraAct)
        .field("CameraActTwo", &Object_Activate_Deactivate::CameraActTwo)
        .op("ParticleActivate", &Object_Activate_Deactivate::ParticleActivate)
        .op("CameraActivate", &Object_Activate_Deactivate::CameraActivate)
        .op("ObjectActivateDeactivate", &Object_Activate_Deactivate::ObjectActivateDeactivate);
}
QV_COMPONENT(Object_Activate_Deactivate);

}  // namespace qv::game
