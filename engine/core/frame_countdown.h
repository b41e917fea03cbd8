#pragma once

#include <cmath>

#include "engine/core/clock.h"

namespace qv {

// A countdown that a routine steps once a frame with the frame's time. It counts the way the
// engine's own waits do, with the clock's slack: it ends on the frame at which its duration is
// reached, so the last whole second never lingers a frame past the end (3 seconds of 1/60 steps
// end on frame 180).
class FrameCountdown {
public:
    explicit FrameCountdown(double duration) : duration_(duration) {}

    bool running() const { return elapsed_ < duration_ - Clock::kEpsilon; }
    // The whole seconds still to go, rounded up: 3, 2, 1 for a 3-second count.
    int seconds_left() const {
        return static_cast<int>(std::ceil(duration_ - elapsed_ - Clock::kEpsilon));
    }
    void step(double frame_seconds) { elapsed_ += frame_seconds; }

private:
    double duration_;
    double elapsed_ = 0;
};

}  // namespace qv
