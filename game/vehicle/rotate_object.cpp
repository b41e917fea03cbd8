/*
 * Applies speed as a plain angle per frame: at 0.5, a full turn takes 720 frames.
 */
#include "game/vehicle/rotate_object.h"

#include "engine/scene/transform.h"

namespace qv::game {

void RotateObject::update() {
    transform().rotate(kForward, speed, Space::Self);
}

void RotateObject::bind(Binder<RotateObject>& b) {
    b.field("speed", &RotateObject::speed);
}
QV_COMPONENT(RotateObject);

}  // namespace qv::game
