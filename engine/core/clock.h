#pragma once

#include <cstdint>

namespace qv {

// The one clock of the run. The window steps it by the measured frame time (clamped), tests and
// the simulator by a fixed delta. The time scale is global and survives scene loads.
class Clock {
public:
    // Waits compare gathered time against their duration with this slack, so that a wait of d
    // seconds ends on the frame at which d is reached even though d is not a multiple of the step
    // in binary floating point (90 steps of 1/60 sum to slightly less than 1.5).
    static constexpr double kEpsilon = 1e-7;

    // A held frame (the game behind a full-screen ad) passes real time only: the game's own
    // time, scaled and unscaled, stands still and goes on from where it stood.
    void step(double unscaled_delta, bool held = false) {
        real_time_ += unscaled_delta;
        ++frame_;
        unscaled_delta_ = held ? 0 : unscaled_delta;
        unscaled_time_ += unscaled_delta_;
        delta_ = unscaled_delta_ * time_scale_;
        time_ += delta_;
    }

    double time_scale() const { return time_scale_; }
    void set_time_scale(double s) { time_scale_ = s < 0 ? 0 : s; }

    // Scaled seconds since the app started and of the current frame.
    double time() const { return time_; }
    float delta_time() const { return static_cast<float>(delta_); }
    double delta_time_exact() const { return delta_; }
    // The game's seconds unaffected by the time scale; they stand still while the game is held.
    double unscaled_time() const { return unscaled_time_; }
    float unscaled_delta_time() const { return static_cast<float>(unscaled_delta_); }
    // Seconds of the run, holds included: the clock of the world outside the game (the
    // services' latency, a script's waits, how long a notice has been on screen).
    double real_time() const { return real_time_; }
    std::int64_t frame() const { return frame_; }

private:
    double time_scale_ = 1;
    double time_ = 0;
    double delta_ = 0;
    double unscaled_time_ = 0;
    double unscaled_delta_ = 0;
    double real_time_ = 0;
    std::int64_t frame_ = 0;
};

}  // namespace qv
