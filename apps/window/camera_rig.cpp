#include "apps/window/camera_rig.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "apps/window/drawn_pose.h"
#include "engine/physics/car_controller.h"
#include "game/gameplay/night.h"
#include "game/vehicle/chase_view.h"
#include "engine/render/camera_follow.h"
#include "engine/render/render.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv::window {

void CameraView::finish(float aspect) {
    const glm::mat4 world = glm::translate(glm::mat4(1), position) * glm::mat4_cast(rotation);
    view = glm::scale(glm::mat4(1), Vec3{1, 1, -1}) * glm::inverse(world);
    projection = glm::perspective(glm::radians(std::clamp(fov, 1.f, 179.f)), aspect,
                                  std::max(0.01f, near_clip), std::max(near_clip + 0.1f, far_clip));
    view_projection = projection * view;
    for (int i = 0; i < 6; ++i) {
        const int axis = i / 2;
        const float sign = i % 2 ? -1.f : 1.f;
        Vec4 plane;
        for (int c = 0; c < 4; ++c) plane[c] = view_projection[c][3] + sign * view_projection[c][axis];
        planes[i] = plane / glm::length(Vec3(plane));
    }
}

Object* CameraRig::driven_car(Runtime& rt) {
    // The first driven car in scene order.
    CarController* first = nullptr;
    rt.for_each_live<CarController>([&](CarController& car) {
        if (car.driven() && (!first || rt.scene_order(car, *first))) first = &car;
    });
    if (first) return &first->object();
    Object* tagged = tagged_.get();
    if (!tagged || tagged->tag != "Player" || !tagged->active_in_hierarchy()) {
        tagged = nullptr;
        for (Object* root : rt.roots())
            root->walk([&](Object& o) {
                if (!tagged && o.active_in_hierarchy() && o.tag == "Player") tagged = &o;
            });
        tagged_ = tagged ? tagged->ref() : Ref<Object>();
    }
    return tagged;
}

CameraView CameraRig::view(Runtime& rt, float aspect, float dt) {
    CameraView v = look(rt, aspect, dt);
    // A level at night darkens the sky whichever camera looks at it.
    if (const game::Night* night = game::Night::shown(rt)) {
        v.background = night->sky;
        v.haze = night->haze;
    }
    return v;
}

CameraView CameraRig::look(Runtime& rt, float aspect, float dt) {
    CameraView v;
    if (Camera* cam = Camera::main(rt)) {
        v.position = cam->transform().position();
        // Seen from where it would stand were the car it follows where that car is drawn.
        if (auto* follow = cam->object().get_component<CameraFollow>())
            if (Object* car = follow->following())
                if (auto shift = drawn_shift(rt, *car)) {
                    const Vec3 at = car->transform().position();
                    v.position += Vec3(*shift * Vec4(at, 1.f)) - at;
                }
        v.rotation = cam->transform().rotation();
        v.fov = cam->fieldOfView;
        v.near_clip = cam->nearClip;
        v.far_clip = cam->farClip;
        v.background = cam->background;
        chasing_ = false;
    } else if (Object* car = driven_car(rt)) {
        const Transform& t = car->transform();
        Vec3 car_at = t.position();
        Vec3 flat = t.forward();
        if (auto shift = drawn_shift(rt, *car)) {
            car_at = Vec3(*shift * Vec4(car_at, 1.f));
            flat = Vec3(*shift * Vec4(flat, 0.f));
        }
        flat.y = 0;
        flat = glm::length(flat) > 1e-3f ? glm::normalize(flat) : kForward;
        // The scene's ChaseView, when it has one, picks how near the camera sits, shakes it
        // after a hit and widens it with speed.
        const game::ChaseView* chase = nullptr;
        rt.for_each_live<game::ChaseView>([&](game::ChaseView& c) { chase = chase ? chase : &c; });
        const int mode = chase ? std::clamp(chase->view, 0, game::ChaseView::kViews - 1) : 0;
        const auto* driven = car->get_component<CarController>();
        const float speed = driven ? driven->speed_kmh() : 0.f;
        if (chase) v.fov = chase->field_of_view(speed);
        Vec3 jolt{0, 0, 0};
        if (chase && chase->shake() > 0) {
            const float t = static_cast<float>(rt.clock().unscaled_time());
            jolt = Vec3{std::sin(t * 47.f), std::sin(t * 59.f + 1.f), std::sin(t * 41.f + 2.f)} *
                   (chase->shake() * chase->shakeMetres);
        }
        if (mode == 2) {
            // From the bonnet: on the car, looking where it goes.
            Quat turn = t.rotation();
            if (auto shift = drawn_shift(rt, *car)) turn = glm::quat_cast(glm::mat3(*shift)) * turn;
            chasing_ = false;
            v.position = car_at + turn * Vec3{0, 1.15f, 0.4f} + jolt * 0.3f;
            v.rotation = turn;
            v.near_clip = 0.1f;
            v.finish(aspect);
            return v;
        }
        const float back = mode == 1 ? 5.5f : 9.f, up = mode == 1 ? 2.4f : 4.f;
        const float look_down = mode == 1 ? 1.6f : 3.f;
        const Vec3 wanted = car_at - flat * back + Vec3{0, up, 0};
        // The height, and the height looked at, follow more slowly than the rest, so a car that
        // leaves the ground off a ramp is seen to rise in the picture and come down instead of
        // the world dropping away under it.
        const float step = std::max(0.f, dt);
        const float k = chasing_ ? 1.f - std::exp(-6.f * step) : 1.f;
        const float k_up = chasing_ ? 1.f - std::exp(-1.5f * step) : 1.f;
        chase_position_.x += (wanted.x - chase_position_.x) * k;
        chase_position_.z += (wanted.z - chase_position_.z) * k;
        chase_position_.y += (wanted.y - chase_position_.y) * k_up;
        chasing_ = true;
        v.position = chase_position_ + jolt;
        const Vec3 target{car_at.x, chase_position_.y - look_down, car_at.z};
        // The engine's look rotation: +z toward the target, y up.
        const Vec3 f = glm::normalize(target - v.position);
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
