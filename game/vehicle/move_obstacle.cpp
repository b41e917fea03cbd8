/*
 * Turns the object each frame by speed times frame time: at speed 5, a 0.02 s frame gives 0.1
 * degrees.
 */
#include "game/vehicle/move_obstacle.h"

#include "engine/scene/runtime.h"
#include "engine/scene/transform.h"

namespace qv::game {

void moveObstacle::update() {
    transform().rotate(kUp, speed * runtime().clock().delta_time(), Space::Self);
}

void moveObstacle::bind(Binder<moveObstacle>& b) {
    b.field("speed", &moveObstacle::speed);
}
QV_COMPONENT(moveObstacle);

}  // namespace qv::game
