/*
 * Lifts the listed cars to resetHeight and stops their motion. start builds a list of body handles
 * from the car list, and ResetCarsPosition walks the two separately, first positions, then
 * velocities. A reset before start moves the cars but has no bodies to stop.
 */
#include "game/gameplay/car_reset.h"

#include "engine/physics/car_controller.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/object.h"

namespace qv::game {

void CarReset::start() {
    // Built at start rather than at load: a car controller adds its body when it wakes.
    carRigidbodies.clear();
    for (const auto& car : carTransforms) {
        Object* o = car.get();
        // An empty handle holds the place of a missing car, so an index means the same car in both
        // lists.
        carRigidbodies.push_back(o ? o->get_component_ref<RigidBody>() : Ref<RigidBody>());
    }
}

void CarReset::ResetCarsPosition() {
    for (const auto& car : carTransforms) {
        Object* o = car.get();
        if (!o) continue;
        Vec3 p = o->transform().position();
        // Only the height changes: with the default resetHeight, a car at (12, 3, 40) goes to (12,
        // 50, 40).
        p.y = resetHeight;
        o->transform().set_position(p);
    }
    for (const auto& body : carRigidbodies) {
        body.with([](RigidBody& b) {
            b.set_velocity({0, 0, 0});
            b.set_angular_velocity({0, 0, 0});
        });
    }
}

void CarReset::bind(Binder<CarReset>& b) {
    b.field("carTransforms", &CarReset::carTransforms)
        .field("resetHeight", &CarReset::resetHeight)
        .op("ResetCarsPosition", &CarReset::ResetCarsPosition)
        .validate([](CarReset& c) -> std::string {
            for (std::size_t i = 0; i < c.carTransforms.size(); ++i) {
                Object* o = c.carTransforms[i].get();
                if (!o) return "carTransforms[" + std::to_string(i) + "] names no object";
                // A CarController is accepted in place of a body, since it adds one when it wakes.
                if (!o->get_component<RigidBody>() && !o->get_component<CarController>())
                    return "car '" + o->path() + "' in carTransforms has no RigidBody";
            }
            return {};
        });
}
QV_COMPONENT(CarReset);

}  // namespace qv::game
