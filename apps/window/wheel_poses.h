#pragma once

#include <map>
#include <memory>

#include "engine/core/math.h"

namespace qv {
class Object;
class Runtime;
}  // namespace qv

namespace qv::window {

// How the wheels of cars look this frame. A wheel is an object drawn with the "wheel" mesh; its
// car is the nearest parent with a CarController (or its parent). A car in the physics world
// reports its wheels' steering and roll, and the wheel takes those of the nearest one; any other
// car's wheels roll by the distance it moved and, while it is driven, the front pair steers
// with the "Horizontal" axis.
//
// Nothing searches the scene for wheels: the renderer asks for the pose of each wheel it draws,
// which is worked out then, once a frame.
class WheelPoses {
public:
    static constexpr float kMaxSteerDegrees = 30;

    // Begins a frame of `dt` seconds; the wheels not drawn in the frame before are forgotten.
    void update(Runtime& rt, float dt);
    // The extra rotation of a wheel object (one drawn with the "wheel" mesh, with a parent),
    // applied inside its own transform.
    Quat pose(Object& wheel);

private:
    struct Wheel {
        std::weak_ptr<Object> object;
        Vec3 last_car_position{0, 0, 0};
        bool primed = false;
        float spin_degrees = 0;
        float steer_degrees = 0;
        std::uint64_t seen = 0;  // the frame it was last drawn in
    };
    void step(Wheel& w, Object& wheel);
    std::map<const Object*, Wheel> wheels_;
    std::uint64_t frame_ = 0;
    float dt_ = 0;
    float steer_input_ = 0;
};

}  // namespace qv::window
