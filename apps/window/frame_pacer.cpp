/*
 * Paces the loop after each swap in two stages: a fence wait for the previous frame, then an
 * optional sleep up to a frame rate cap. Between them, early swap intervals are timed to see
 * whether vsync really holds. That verdict may set the cap the sleep uses from then on.
 */
#include "apps/window/frame_pacer.h"

#include <algorithm>
#include <thread>

namespace qv::window {

namespace {
constexpr GLuint64 kWaitNanoseconds = 1'000'000'000;  // a stuck driver does not hang the loop
constexpr std::size_t kWatchedFrames = 60;
}  // namespace

FramePacer::~FramePacer() {
    if (in_flight_) glDeleteSync(in_flight_);
}

void FramePacer::frame_swapped() {
    if (in_flight_) {
        glClientWaitSync(in_flight_, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitNanoseconds);
        glDeleteSync(in_flight_);
    }
    in_flight_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    const auto swapped = Clock::now();
    if (watch_hz_ > 0) {
        if (last_swap_ != Clock::time_point{})
            first_frames_.push_back(std::chrono::duration<double>(swapped - last_swap_).count());
        last_swap_ = swapped;
        if (first_frames_.size() == kWatchedFrames) {
            // The median keeps a few slow first frames from hiding a fast loop. Watching 60 Hz, a
            // median below 0.6 / 60 = 10 ms sets the cap to 60, while 16.7 ms leaves it as it was.
            // Either way the watch ends here.
            auto mid = first_frames_.begin() + kWatchedFrames / 2;
            std::nth_element(first_frames_.begin(), mid, first_frames_.end());
            if (*mid < 0.6 / watch_hz_) max_fps_ = watch_hz_;
            watch_hz_ = 0;
            first_frames_ = {};
        }
    }
    if (max_fps_ <= 0) return;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / max_fps_));
    const auto now = Clock::now();
    // A frame that ran long starts the count afresh rather than hurrying the ones after it.
    next_ = next_ + period < now ? now : next_ + period;
    std::this_thread::sleep_until(next_);
}

double FramePacer::cap_for(double asked, bool fixed_step, bool frame_report, bool vsync,
                           int refresh_hz) {
    if (asked >= 0) return asked;
    if (fixed_step || frame_report || vsync) return 0;
    return refresh_hz > 0 ? refresh_hz : 60;
}

}  // namespace qv::window
