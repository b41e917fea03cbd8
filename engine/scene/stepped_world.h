#pragma once

namespace qv {

// The world the runtime steps in frame step 2. The scene layer knows the physics only as this:
// the physics layer sits above it (its components are components), fills it in (PhysicsSystem)
// and hands it over with Runtime::set_physics.
class SteppedWorld {
public:
    virtual ~SteppedWorld() = default;
    // Advances the world by `scaled_delta` seconds (nothing at time scale 0).
    virtual void step(double scaled_delta) = 0;
};

}  // namespace qv
