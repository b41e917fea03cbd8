/*
 * Puts the car this component sits on back at its spawn point. start looks up the body once, and
 * ResetCar clears its motion through that handle, so a reset before start moves the car without
 * stopping it.
 */
#include "game/gameplay/car_reset_fix.h"

#include "engine/physics/car_controller.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/object.h"

namespace qv::game {

void CarResetFix::start() {
    carRigidbody = object().get_component_ref<RigidBody>();
}

void CarResetFix::ResetCar() {
    Vec3 p = transform().position();
    // With no spawn point the car is lifted from where it stands: a height of 2 becomes 7 at the
    // default respawnHeight.
    if (Object* spawn = spawnPoint.get()) p = spawn->transform().position();
    p += kUp * respawnHeight;
    transform().set_position(p);
    carRigidbody.with([](RigidBody& b) {
        b.set_velocity({0, 0, 0});
        b.set_angular_velocity({0, 0, 0});
    });
    // Upright and facing the world's forward axis; the spawn point's own turn is not used.
    transform().set_rotation(Quat{1, 0, 0, 0});
}

void CarResetFix::bind(Binder<CarResetFix>& b) {
    b.field("spawnPoint", &CarResetFix::spawnPoint)
        .field("respawnHeight", &CarResetFix::respawnHeight)
        .op("ResetCar", &CarResetFix::ResetCar)
        .validate([](CarResetFix& c) -> std::string {
            if (c.object().get_component<RigidBody>() || c.object().get_component<CarController>())
                return {};
            return "CarResetFix sits on '" + c.object().path() + "', which has no RigidBody";
        });
}
QV_COMPONENT(CarResetFix);

}  // namespace qv::game
