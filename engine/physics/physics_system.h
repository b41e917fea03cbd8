#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/scene/stepped_world.h"

namespace qv {

class CarController;
class Collider;
class Object;
class RigidBody;

// The physical world, stepped by the runtime in frame step 2. It gathers trigger entries during
// its fixed steps and hands them to Runtime::deliver_trigger_enter after the steps.
class PhysicsSystem : public SteppedWorld {
public:
    // The fixed step and the most steps one frame may take; time beyond that is dropped, so a
    // long hitch slows the world down instead of piling up work.
    static constexpr double kFixedStep = 1.0 / 60.0;
    static constexpr int kMaxStepsPerFrame = 8;

    // step advances the world in fixed steps of kFixedStep.
    // Forgets every body of objects that are going away with their scene.
    virtual void clear() {}

    // What the physics components tell the world as they come and go. A component takes part
    // while it is active and enabled; a car's vehicle lives with its rigid body, whether its
    // controller is switched on or not.
    virtual void add_collider(Collider&) {}
    virtual void remove_collider(Collider&) {}
    virtual void add_body(RigidBody&) {}
    virtual void remove_body(RigidBody&) {}
    virtual void add_car(CarController&) {}
    virtual void remove_car(CarController&) {}

    // Fixed steps taken so far.
    virtual long long steps_taken() const { return 0; }

    // Where to draw an object the world moves (a dynamic body's object) at this moment of the
    // frame: between its world poses before and after the last fixed step, as far along as the
    // frame's time has gone into the next step. The display then moves the body on every frame
    // whatever its rate, a step behind the simulation. False for anything else, and for a body
    // set by hand since the last step (drawn where its transform says).
    virtual bool drawn_pose(const Object&, Vec3& position, Quat& rotation) const { return false; }
    // The objects of the bodies that drawn_pose may answer for, added to `out`.
    virtual void moving_objects(std::vector<const Object*>& out) const {}
};

}  // namespace qv
