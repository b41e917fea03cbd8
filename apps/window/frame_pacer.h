#pragma once

#include <chrono>
#include <vector>

#include "apps/window/gl.h"

namespace qv::window {

// Keeps the window's loop from running ahead of the drawing. At most one frame waits in the
// driver: a software rasteriser swaps without waiting for the picture, and every frame queued
// behind it holds its memory, so an unpaced offscreen run grows by the frame. And where vsync does
// not pace the loop (offscreen, a virtual display such as Xvfb) frames are capped at `max_fps`, so
// a run does not burn the cores drawing frames nobody sees.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // 0: no cap (a scripted run with a fixed time step, a frame report). With `watch_vsync_hz`
    // > 0 vsync is meant to pace the loop at that rate; if the first frames come much faster,
    // it does not (a virtual display takes the swap interval and ignores it), and the cap
    // becomes that rate.
    explicit FramePacer(double max_fps = 0, int watch_vsync_hz = 0)
        : max_fps_(max_fps), watch_hz_(watch_vsync_hz) {}
    ~FramePacer();
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    // Right after the swap: waits for the frame before this one to be drawn, then, under a cap,
    // until this frame's time is up.
    void frame_swapped();
    double max_fps() const { return max_fps_; }
    // The cap for a run: `asked` if given (>= 0), else none for a run that steps a fixed time or
    // reports the frames, else the display's refresh rate where vsync does not pace the loop.
    static double cap_for(double asked, bool fixed_step, bool frame_report, bool vsync,
                          int refresh_hz);

private:
    double max_fps_;
    int watch_hz_;
    std::vector<double> first_frames_;  // seconds between swaps, while watching
    Clock::time_point last_swap_{};
    GLsync in_flight_ = nullptr;
    Clock::time_point next_{};
};

}  // namespace qv::window
