#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "apps/window/window_options.h"
#include "engine/core/math.h"

namespace qv {
class Runtime;
}

namespace qv::window {

// The windowed game: one SDL window with an OpenGL 3.3 core context, the loop that steps the
// runtime by the measured frame time (FrameClock) and draws the world, the interface and the
// service overlays, and the app's lifecycle (focus, minimising, closing).
class WindowApp {
public:
    // How long a message for the player stays on screen.
    static constexpr double kNoticeSeconds = 10.0;

    WindowApp(WindowOptions options, std::chrono::steady_clock::time_point started);
    ~WindowApp();
    // The exit status: 0, 1 when the run failed (a screenshot could not be written, the content
    // did not load), 2 for bad input (a script with errors).
    int run();

    // run() in pieces, for a host that owns the loop (a browser calls one frame per animation
    // callback): open() gives the exit status when the start failed; step() draws one frame and
    // is false once the run is over; finish() gives the exit status.
    std::optional<int> open();
    bool step();
    int finish();
    // Going to the background and coming back now, not at the next frame: a hidden page gets no
    // more frames, and its game must be paused and its preferences written before that.
    void set_background(bool background);
    // The running game's runtime, or null before open() and after finish().
    Runtime* runtime();
    // For a host whose screen shows the drawing surface scaled to fit (a browser shows a
    // canvas's drawing buffer at the page's size, however many pixels it has): the surface's
    // size for a screen of `screen` pixels, the render scale's share of it. From the first call
    // on, the whole frame is drawn at the surface's size, with no scale-up pass of its own.
    Vec2 surface_size(Vec2 screen);

    // What a tap can reach now, for a test that touches the screen as a player does: the shown
    // buttons by object name, then the service overlays' controls by their text. Rectangles are
    // in drawable pixels, y up. `reachable` says whether a tap can press it at all (not under a
    // panel, an ad or a banner), and `at` is where: its centre, or else the first of a grid of
    // points over it that is not covered.
    struct TapTarget {
        std::string name;
        Vec2 min, max;
        bool reachable = false;
        Vec2 at{0, 0};
    };
    std::vector<TapTarget> tap_targets();

private:
    struct Session;
    WindowOptions options_;
    std::chrono::steady_clock::time_point started_;
    std::unique_ptr<Session> session_;
};

}  // namespace qv::window
