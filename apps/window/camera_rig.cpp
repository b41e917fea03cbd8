/*
 * Works out the position, rotation and matrices the scene is drawn from. Each frame it takes the
 * scene's main camera if there is one, else follows a car, else looks at the origin from a fixed
 * spot. Only the chase keeps state between frames, a smoothed position and a flag saying whether
 * that position is current. Whichever way is taken, the matrices are filled last from the finished
 * position, rotation and lens values.
 */
#include "apps/window/camera_rig.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/car_controller.h"
#include "engine/render/render.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv::window {

// A point 10 units ahead of the camera has z = 10 in its own space and -10 after the mirror. The
// lens limits keep the projection finite: a near plane of 0 becomes 0.01, and the far plane stays
// at least 0.1 beyond `near_clip`.
void CameraView::finish(float aspect) {
    const glm::mat4 world = glm::translate(glm::mat4(1), position) * glm::mat4_cast(rotation);
    view = glm::scale(glm::mat4(1), Vec3{1, 1, -1}) * glm::inverse(world);
    projection = glm::perspective(glm::radians(std::clamp(fov, 1.f, 179.f)), aspect,
                                  std::max(0.01f, near_clip), std::max(near_clip + 0.1f, far_clip));
    view_projection = projection * view;
}

// A driven car wins over an object tagged "Player", even when the tagged one is met first.
// Inactive objects are skipped, and the result is null when neither is found.
Object* CameraRig::driven_car(Runtime& rt) {
    Object* tagged = nullptr;
    Object* found = nullptr;
    for (Object* root : rt.roots())
        root->walk([&](Object& o) {
            if (found || !o.active_in_hierarchy()) return;
            if (auto* car = o.get_component<CarController>(); car && car->driven()) found = &o;
            if (!tagged && o.tag == "Player") tagged = &o;
        });
    return found ? found : tagged;
}

CameraView CameraRig::view(Runtime& rt, float aspect, float dt) {
    CameraView v;
    if (Camera* cam = Camera::main(rt)) {
        v.position = cam->transform().position();
        v.rotation = cam->transform().rotation();
        v.fov = cam->fieldOfView;
        v.near_clip = cam->nearClip;
        v.far_clip = cam->farClip;
        v.background = cam->background;
        // Clearing the flag makes a later chase start at its wanted place instead of gliding in
        // from an old one.
        chasing_ = false;
    } else if (Object* car = driven_car(rt)) {
        const Transform& t = car->transform();
        Vec3 flat = t.forward();
        flat.y = 0;
        // A car pointing straight up or down has no level direction left to normalize, so the
        // world's forward stands in.
        flat = glm::length(flat) > 1e-3f ? glm::normalize(flat) : kForward;
        const Vec3 wanted = t.position() - flat * 9.f + Vec3{0, 4, 0};
        // The height, and the height looked at, follow more slowly than the rest, so a car that
        // leaves the ground off a ramp is seen to rise in the picture and come down instead of
        // the world dropping away under it.
        const float step = std::max(0.f, dt);
        // The exponential makes the smoothing independent of frame rate: at 1/60 s it covers about
        // 9.5% of the gap, and two such steps equal one of 1/30 s. The first chase frame uses 1
        // and jumps straight there.
        const float k = chasing_ ? 1.f - std::exp(-6.f * step) : 1.f;
        const float k_up = chasing_ ? 1.f - std::exp(-1.5f * step) : 1.f;
        chase_position_.x += (wanted.x - chase_position_.x) * k;
        chase_position_.z += (wanted.z - chase_position_.z) * k;
        chase_position_.y += (wanted.y - chase_position_.y) * k_up;
        chasing_ = true;
        v.position = chase_position_;
        // The aim height hangs on the smoothed camera height, not on the car. Once settled, the
        // camera is 4 above the car and looks at a point 1 above it.
        const Vec3 target{t.position().x, chase_position_.y - 3.f, t.position().z};
        // The engine's look rotation: +z toward the target, y up.
        const Vec3 f = glm::normalize(target - v.position);
        // This order of the cross products gives +x as right when looking along +z; swapping the
        // operands would mirror the axes.
        const Vec3 r = glm::normalize(glm::cross(kUp, f));
        const Vec3 u = glm::cross(f, r);
        v.rotation = glm::quat_cast(glm::mat3(r, u, f));
    } else {
        chasing_ = false;
        v.position = {0, 8, -16};
        const Vec3 f = glm::normalize(Vec3{0, 0, 0} - v.position);
        const Vec3 r = glm::normalize(glm::cross(kUp, f));
        v.rotation = glm::quat_cast(glm::mat3(r, glm::cross(f, r), f));
    }
    v.finish(aspect);
    return v;
}

}  // namespace qv::window
