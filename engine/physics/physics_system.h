#pragma once

namespace qv {

// The physical world, stepped by the runtime in frame step 2. It gathers trigger entries during
// its fixed steps and hands them to Runtime::deliver_trigger_enter after the steps.
class PhysicsSystem {
public:
    virtual ~PhysicsSystem() = default;
    // Advances the world by `scaled_delta` seconds in fixed steps (nothing at time scale 0).
    virtual void step(double scaled_delta) = 0;
    // Forgets every body of objects that are going away with their scene.
    virtual void clear() {}
};

}  // namespace qv
