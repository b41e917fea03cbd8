#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <SDL2/SDL.h>

#include "apps/window/window_options.h"

namespace qv::window {

// The windowed game: one SDL window with an OpenGL 3.3 core context, the loop that steps the
// runtime by the measured frame time (clamped) and draws the world, the interface and the
// service overlays, and the app's lifecycle (focus, minimising, closing).
class WindowApp {
public:
    // Frames longer than this (a breakpoint, a stall, dragging the window) count as this long,
    // so physics and timers do not leap.
    static constexpr double kMaxFrameSeconds = 0.1;
    // How long a message for the player stays on screen.
    static constexpr double kNoticeSeconds = 10.0;

    WindowApp(WindowOptions options, std::chrono::steady_clock::time_point started);
    // The exit status: 0, 1 when the run failed (a screenshot could not be written, the content
    // did not load), 2 for bad input (a script with errors).
    int run();

private:
    struct Session;
    WindowOptions options_;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace qv::window
