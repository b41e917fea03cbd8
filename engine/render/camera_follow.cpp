#include "engine/render/camera_follow.h"

#include <cmath>

#include "engine/physics/car_controller.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv {

namespace {

// The share of the way to close in `dt` at `rate` per second, the same at any frame rate.
float ease(float rate, float dt) {
    // Exponential decay makes steps compose: at rate 4, one step of 0.1 s closes about 33% of the
    // way, and two of 0.05 s close 18% each, leaving the same 67%. A negative rate counts as 0 and
    // closes nothing.
    return 1.f - std::exp(-std::max(0.f, rate) * dt);
}

// The car's nose in the ground plane; a car standing on its nose or tail keeps the old heading.
bool flat_heading(const Transform& t, Vec3& out) {
    Vec3 f = t.forward();
    f.y = 0;
    if (glm::length(f) < 1e-3f) return false;
    out = glm::normalize(f);
    return true;
}

}  // namespace

Object* CameraFollow::pick() {
    if (Object* fixed = target.get()) return fixed;
    if (Object* now = following_.get()) {
        auto* car = now->get_component<CarController>();
        if (car && car->driven()) return now;
    }
    // The first driven car in scene order.
    CarController* first = nullptr;
    runtime().for_each_live<CarController>([&](CarController& car) {
        if (car.driven() && (!first || runtime().scene_order(car, *first))) first = &car;
    });
    if (first) {
        following_ = first->object().ref();
        return &first->object();
    }
    return following_.get();
}

void CameraFollow::late_update() {
    Object* car = pick();
    if (!car) return;
    if (car != following_.get()) following_ = car->ref();
    const Transform& ct = car->transform();
    const float dt = runtime().clock().delta_time();
    const bool snapping = !placed_;

    Vec3 nose = heading_;
    if (flat_heading(ct, nose)) {
        if (snapping) {
            heading_ = nose;
        } else {
            heading_ = heading_ + (nose - heading_) * ease(turnSpeed, dt);
            // Opposite directions can cancel out: halfway from (0,0,1) to (0,0,-1) is zero, which
            // cannot be normalized, so the new direction is taken outright.
            if (glm::length(heading_) < 1e-3f) heading_ = nose;
            heading_ = glm::normalize(heading_);
        }
    }

    const Vec3 wanted = ct.position() - heading_ * distance + kUp * height;
    Transform& me = transform();
    me.set_position(snapping ? wanted
                             : me.position() + (wanted - me.position()) * ease(followSpeed, dt));
    me.look_at(ct.position() + kUp * lookHeight);
    placed_ = true;
}

void CameraFollow::bind(Binder<CameraFollow>& b) {
    b.field("target", &CameraFollow::target)
        .field("distance", &CameraFollow::distance)
        .field("height", &CameraFollow::height)
        .field("lookHeight", &CameraFollow::lookHeight)
        .field("followSpeed", &CameraFollow::followSpeed)
        .field("turnSpeed", &CameraFollow::turnSpeed);
}
QV_COMPONENT(CameraFollow);

}  // namespace qv
