#pragma once

#include <algorithm>

namespace qv::window {

// What each frame steps the game by: the time since the frame before, as the clock says (so
// the game keeps pace with real time at any refresh rate: 50 frames of 20 ms are a second), at
// most kMaxFrameSeconds (a hitch slows the game rather than leaping it), or the fixed step a
// scripted run asks for. The window and the web build both go through it, the browser calling
// one frame per animation frame at whatever rate the display runs.
class FrameClock {
public:
    static constexpr double kMaxFrameSeconds = 0.1;

    explicit FrameClock(double fixed_step = 0) : fixed_(fixed_step) {}

    // Starts (or starts again after a pause) at `now`, seconds on any steady clock, without a
    // leap.
    void restart(double now) { last_ = now; }
    // The step for the frame that begins at `now`; the time measured is `measured()`.
    double tick(double now) {
        measured_ = now - last_;
        last_ = now;
        return fixed_ > 0 ? fixed_ : std::clamp(measured_, 0.0, kMaxFrameSeconds);
    }
    double measured() const { return measured_; }

private:
    double fixed_;
    double last_ = 0;
    double measured_ = 0;
};

}  // namespace qv::window
