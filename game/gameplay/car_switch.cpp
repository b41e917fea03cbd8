#include "game/gameplay/car_switch.h"

#include "engine/physics/car_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/object.h"
#include "game/gameplay/game_manager.h"

namespace qv::game {

namespace {

constexpr std::string_view kPlayerTag = "Player";

// The controller of the car that owns the collider: on the collider's own object, or on the
// object of the body the collider moves with (a collider on a child of the car).
CarController* controller_of(Collider& c) {
    if (auto* cc = c.object().get_component<CarController>()) return cc;
    if (RigidBody* body = c.attached_rigidbody())
        return body->object().get_component<CarController>();
    return nullptr;
}

}  // namespace

void CarSwitch::on_trigger_enter(Collider& other) {
    if (other.object().tag == kPlayerTag) {
        CarController* arriving = controller_of(other);
        if (arriving) arriving->set_enabled(false);
        GameManager::instance(runtime()).with([arriving](GameManager& g) {
            if (arriving) g.NotePlayerCar(arriving->object());
            g.StartTransiction();
        });
        // A scheduled call, not a routine: it must survive this switch point hiding itself.
        invoke(kHandOverSeconds, [this] { ShiftingControls(); });
        if (Object* finish = FinishTrigger.get()) finish->set_active(true);
    }
    object().set_active(false);
}

void CarSwitch::ShiftingControls() {
    Object* car = Car.get();
    if (!car) return;
    GameManager::instance(runtime()).with([car](GameManager& g) { g.TakeOver(*car); });
    if (auto* cc = car->get_component<CarController>()) cc->set_enabled(true);
}

void CarSwitch::bind(Binder<CarSwitch>& b) {
    b.field("Car", &CarSwitch::Car)
        .field("FinishTrigger", &CarSwitch::FinishTrigger)
        .op("ShiftingControls", &CarSwitch::ShiftingControls);
}
QV_COMPONENT(CarSwitch);

}  // namespace qv::game
