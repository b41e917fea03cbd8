#pragma once

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv {

// Moves its object (a camera) behind and above the car that is being driven, easing toward it,
// so that when control passes to another car the view glides over to that car. Between two cars
// (the old one switched off, the new one not yet on) it stays with the old one. With `target`
// set it follows that object instead.
class CameraFollow : public Component {
public:
    Ref<Object> target;
    float distance = 6.5f;    // metres behind the car
    float height = 2.6f;      // metres above it
    float lookHeight = 1.0f;  // the point looked at, above the car's origin
    float followSpeed = 4;    // how fast the camera closes on its place, per second
    float turnSpeed = 3;      // how fast it swings round behind a turning car, per second

    // A camera shown again starts at its place: while hidden it did not follow, and gliding in
    // from where it was left would sweep across the level.
    void on_enable() override { placed_ = false; }
    void late_update() override;
    // The object followed now, or nullptr before there was one.
    Object* following() const { return following_.get(); }
    // Puts the camera at its place at once, as on the first frame.
    void snap() { placed_ = false; }

    static void bind(Binder<CameraFollow>& b);

private:
    Object* pick();

    Ref<Object> following_;
    Vec3 heading_{0, 0, 1};
    bool placed_ = false;
};

}  // namespace qv
