#pragma once

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// The showcase camera: the scroll wheel slides the camera along a track between two pivots, and
// while the secondary mouse button is held the mouse turns this object (pitch clamped, yaw
// free, roll dropped). Without a mouse it neither turns nor zooms.
class VFXCameraController : public qv::Component {
public:
    // The pitch never goes further up than this (20 degrees upward).
    static constexpr float kHighestPitch = 340;
    static constexpr float kZoomStep = 0.1f;

    qv::Ref<qv::Object> camera;
    qv::Ref<qv::Object> basePivot;  // near end of the zoom track
    qv::Ref<qv::Object> farPivot;   // far end of the zoom track
    float scrollSpeed = 10;
    float rotationAmount = 2;   // degrees per unit of mouse axis
    float maximumAngle = 20;    // largest downward pitch
    float closeFar = 0.5f;      // zoom target: 0 far, 1 near
    float closeFarLerp = 0.5f;  // the eased zoom the camera shows
    float x = 0;                // pitch of the last turning step, degrees
    float y = 0;                // yaw of the last turning step, degrees
    qv::Quat rotation{1, 0, 0, 0};

    void start() override;
    void update() override;

    static void bind(qv::Binder<VFXCameraController>& b);

private:
    void zoom(float wheel);
    void turn(float mouse_x, float mouse_y);
};

}  // namespace qv::game
