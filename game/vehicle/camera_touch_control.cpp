#include "game/vehicle/camera_touch_control.h"

#include "engine/scene/runtime.h"
#include "engine/scene/transform.h"

namespace qv::game {

void CameraTouchControl::update() {
    const Input& input = runtime().input();
    if (input.touch_count() == 0) return;
    const Touch& touch = input.touch(0);
    if (touch.phase == TouchPhase::Moved) {
        float dx = touch.position.x - previousX;
        previousX = touch.position.x;
        // A drag to the right turns the object to the left, as if the finger pushed it round.
        transform().rotate(kUp, -(rotationSpeed * dx), Space::World);
    } else if (touch.phase == TouchPhase::Began) {
        previousX = touch.position.x;
    }
}

void CameraTouchControl::bind(Binder<CameraTouchControl>& b) {
    b.field("rotationSpeed", &CameraTouchControl::rotationSpeed)
        .field("previousX", &CameraTouchControl::previousX);
}
QV_COMPONENT(CameraTouchControl);

}  // namespace qv::game
