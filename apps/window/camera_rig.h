#pragma once

#include <array>

#include <glm/mat4x4.hpp>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace qv {
class Object;
class Runtime;
}  // namespace qv

namespace qv::window {

// Where the world is seen from this frame.
struct CameraView {
    Vec3 position{0, 5, -10};
    Quat rotation{1, 0, 0, 0};
    float fov = 60;
    float near_clip = 0.3f;
    float far_clip = 1000;
    Color background{0.53f, 0.75f, 0.92f, 1};
    Color haze{0.92f, 0.94f, 0.96f, 1};  // the horizon and the fog
    glm::mat4 view{1}, projection{1}, view_projection{1};

    // The view's six planes (left, right, bottom, top, near, far), inside where positive, set
    // by finish.
    std::array<Vec4, 6> planes{};

    // Fills the matrices and the planes. The world is y up with +z forward seen from the
    // camera, so the view mirrors z into the -z that OpenGL looks along.
    void finish(float aspect);
    // Whether any of the sphere about `centre` may be seen (false only when it lies wholly
    // outside one of the planes).
    bool may_see(const Vec3& centre, float radius) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
        return true;
    }
};

// The camera of the scene (Camera::main(rt)); when a scene has none, a chase camera behind the car
// being driven, or a view of the origin. A camera that follows a car, and the chase camera, are
// moved with the car to where it is drawn between physics steps (drawn_pose.h).
class CameraRig {
public:
    CameraView view(Runtime& rt, float aspect, float dt);

private:
    // Where the view stands and looks, before the sky of a level at night is put in.
    CameraView look(Runtime& rt, float aspect, float dt);
    // The first driven car in scene order, else the object tagged "Player" (kept once found,
    // so the tree is searched only while there is neither).
    Object* driven_car(Runtime& rt);
    Ref<Object> tagged_;
    bool chasing_ = false;
    Vec3 chase_position_{0, 0, 0};
};

}  // namespace qv::window
