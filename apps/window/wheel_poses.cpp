/*
 * Keeps a roll and a steering angle for each wheel drawn, and advances them the first time its
 * pose is asked for in a frame; later calls in that frame return the same rotation. `update` must
 * run before the frame's poses, as it moves the frame number on and stores the time step and
 * steering input they use.
 */
#include "apps/window/wheel_poses.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/car_controller.h"
#include "engine/render/render.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv::window {

namespace {

// Null when there are no states.
const WheelState* nearest(const std::vector<WheelState>& states, const Vec3& at) {
    const WheelState* best = nullptr;
    float best_d = 1e30f;
    for (const auto& s : states)
        if (const float d = glm::length(s.position - at); d < best_d) {
            best_d = d;
            best = &s;
        }
    return best;
}

}  // namespace

void WheelPoses::update(Runtime& rt, float dt) {
    // Must run before the number grows: entries still marked with the old number are the ones
    // drawn last frame.
    std::erase_if(wheels_, [this](const auto& kv) { return kv.second.seen != frame_; });
    ++frame_;
    dt_ = dt;
    steer_input_ = std::clamp(rt.input().axis("Horizontal"), -1.f, 1.f);
}

Quat WheelPoses::pose(Object& o) {
    Wheel& w = wheels_[&o];
    // The map is keyed by address, which a new object may reuse after the old one dies; the weak
    // pointer tells them apart and the state starts afresh.
    if (w.object.expired() || w.object.lock().get() != &o) {
        w = Wheel{};
        w.object = o.weak_from_this();
    }
    if (w.seen != frame_ && o.parent()) {
        w.seen = frame_;
        step(w, o);
    }
    // The roll is applied first, about the wheel's own axle, and the steering then turns the
    // rolled wheel.
    return angle_axis(w.steer_degrees, kUp) * angle_axis(w.spin_degrees, kRight);
}

void WheelPoses::step(Wheel& w, Object& o) {
    Object* car = o.parent();
    CarController* controller = nullptr;
    for (Object* p = o.parent(); p; p = p->parent())
        if ((controller = p->get_component<CarController>())) {
            car = p;
            break;
        }
    const Transform& ct = car->transform();
    const Vec3 now = ct.position();
    if (w.primed) {
        const float rolled = glm::dot(now - w.last_car_position, ct.forward());
        // Takes the mesh as one unit high: a scale of 0.7 gives a radius of 0.35, so 0.35 m
        // forward turns it one radian, about 57 degrees.
        const float radius = std::max(0.05f, 0.5f * o.transform().lossy_scale().y);
        w.spin_degrees = std::fmod(w.spin_degrees + glm::degrees(rolled / radius), 360.f);
    }
    w.last_car_position = now;
    w.primed = true;
    // A car in the physics world says how its wheels stand; the nearest one is this.
    if (controller && !controller->wheels().empty())
        if (const WheelState* s = nearest(controller->wheels(), o.transform().position())) {
            w.spin_degrees = s->spin_angle;
            w.steer_degrees = s->steer_angle;
            return;
        }
    const bool front = ct.inverse_transform_point(o.transform().position()).z > 0;
    const bool driven = controller && controller->driven();
    const float target = driven && front ? steer_input_ * kMaxSteerDegrees : 0.f;
    // Closes a share of the gap each frame: at 0.02 s a fifth. The cap at 1 keeps a long frame
    // from overshooting.
    w.steer_degrees += (target - w.steer_degrees) * std::min(1.f, dt_ * 10);
}

}  // namespace qv::window
