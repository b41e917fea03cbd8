/*
 * Eases a camera along the straight line between two pivots and turns this object with the mouse.
 * Each frame the wheel moves the target closeFar, closeFarLerp follows it, and the camera is
 * placed from the eased value. Turning comes last and starts from the object's current local
 * rotation, so pitch and yaw set elsewhere are picked up.
 */
#include "game/vehicle/vfx_camera_controller.h"

#include <algorithm>

#include "engine/scene/runtime.h"
#include "engine/scene/transform.h"

namespace qv::game {

void VFXCameraController::start() {
    rotation = transform().local_rotation();
}

void VFXCameraController::update() {
    const Input& input = runtime().input();
    zoom(input.axis("Mouse ScrollWheel"));

    // The clamp stops a long frame from overshooting the target: at scrollSpeed 10, a 0.02 s frame
    // closes 0.2 of the gap, and 0.1 s or more closes all of it.
    float f = std::clamp(runtime().clock().delta_time() * scrollSpeed, 0.f, 1.f);
    closeFarLerp += (closeFar - closeFarLerp) * f;

    Object* cam = camera.get();
    Object* near_end = basePivot.get();
    Object* far_end = farPivot.get();
    if (cam && near_end && far_end) {
        Vec3 p_far = far_end->transform().position();
        Vec3 p_near = near_end->transform().position();
        // Content can set closeFarLerp outside 0 to 1; the clamp keeps the camera between the
        // pivots.
        float s = std::clamp(closeFarLerp, 0.f, 1.f);
        cam->transform().set_position(p_far + (p_near - p_far) * s);
    }

    if (input.mouse_button(1)) turn(input.axis("Mouse X"), input.axis("Mouse Y"));
}

// One step per frame with the wheel moving, however far it moved.
void VFXCameraController::zoom(float wheel) {
    if (wheel > 0) {
        if (closeFar < 1) closeFar += kZoomStep;
        // The step can carry the target past the end, as from 0.95 to 1.05, so the limit is
        // applied afterwards.
        closeFar = std::min(closeFar, 1.f);
    } else if (wheel < 0) {
        if (closeFar > 0) closeFar -= kZoomStep;
        closeFar = std::max(closeFar, 0.f);
    }
}

void VFXCameraController::turn(float mouse_x, float mouse_y) {
    rotation = transform().local_rotation();
    Vec3 euler = euler_from_quat(rotation);  // each in 0..360

    // Upward pitches read as angles below 360, so 350 is 10 degrees up. With the defaults, 19 plus
    // 4 gives 23 and becomes 20, while 342 minus 4 gives 338 and becomes 340.
    x = euler.x + mouse_y * rotationAmount;
    // Pitches just past straight down fold back to the limit below, those just past straight
    // up to the limit above; exactly 180 belongs to neither side.
    if (maximumAngle < x && x < 180)
        x = maximumAngle;
    else if (180 < x && x < kHighestPitch)
        x = kHighestPitch;

    y = euler.y + mouse_x * rotationAmount;

    rotation = quat_from_euler({x, y, 0});
    transform().set_local_rotation(rotation);
}

void VFXCameraController::bind(Binder<VFXCameraController>& b) {
    b.field("camera", &VFXCameraController::camera)
        .field("basePivot", &VFXCameraController::basePivot)
        .field("farPivot", &VFXCameraController::farPivot)
        .field("scrollSpeed", &VFXCameraController::scrollSpeed)
        .field("rotationAmount", &VFXCameraController::rotationAmount)
        .field("maximumAngle", &VFXCameraController::maximumAngle)
        .field("closeFar", &VFXCameraController::closeFar)
        .field("closeFarLerp", &VFXCameraController::closeFarLerp)
        .field("x", &VFXCameraController::x)
        .field("y", &VFXCameraController::y);
}
QV_COMPONENT(VFXCameraController);

}  // namespace qv::game
