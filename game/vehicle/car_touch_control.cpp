#include "game/vehicle/car_touch_control.h"

#include <cmath>

#include "engine/scene/runtime.h"
#include "engine/scene/transform.h"

namespace qv::game {

void CarTouchControl::start() {
    Vec3 p = transform().local_position();
    xStart = p.x;
    yStart = p.y;
}

void CarTouchControl::update() {
    // Game time counts from the start of the app, so where on the circle the object begins
    // depends on when its scene was entered.
    float t = static_cast<float>(runtime().clock().time());
    Vec3 p = transform().local_position();
    transform().set_local_position({xStart + wobbleAmount * std::sin(t * wobbleSpeed),
                                    yStart + wobbleAmount * std::cos(t * wobbleSpeed), p.z});
}

void CarTouchControl::bind(Binder<CarTouchControl>& b) {
    b.field("wobbleSpeed", &CarTouchControl::wobbleSpeed)
        .field("wobbleAmount", &CarTouchControl::wobbleAmount)
        .field("xStart", &CarTouchControl::xStart)
        .field("yStart", &CarTouchControl::yStart);
}
QV_COMPONENT(CarTouchControl);

}  // namespace qv::game
