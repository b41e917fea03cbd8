#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "apps/window/scene_renderer_target.h"

namespace qv::window {

struct ScreenshotRequest {
    std::filesystem::path file;
    double at_seconds = 0;  // of the run's unscaled time
};

// The command line of `quorvane`. It takes the simulator's options where they make sense in a
// window, and the window's own.
struct WindowOptions {
    std::filesystem::path content_dir = "content";
    std::filesystem::path data_dir;       // empty: the user's data folder
    std::filesystem::path settings_file;  // empty: content/settings.json
    std::filesystem::path script;         // a quorvane-sim script played in the window
    std::optional<std::uint64_t> seed;
    std::vector<ScreenshotRequest> screenshots;
    bool frame_report = false;
    // The frame report counts only frames from this unscaled time on (a level, not the menus).
    double report_from = 0;
    bool fullscreen = false;
    int width = 1280;
    int height = 720;
    // Steps the clock by this many seconds a frame instead of the measured time, so a scripted
    // run and its screenshots come out the same on a slow machine.
    double fixed_dt = 0;
    // Ends the run after this many seconds of unscaled time (0: run until closed).
    double quit_after = 0;
    // Frames a second at most, where vsync does not pace the loop (offscreen, a virtual
    // display). Below 0: the display's refresh rate for a run in real time, no cap for one with
    // a fixed time step or a frame report. 0: no cap.
    double max_fps = -1;
    // How large the world is drawn against the window; none: the settings' "window.render_scale",
    // else picked from the frame size.
    std::optional<RenderScale> render_scale;
    bool help = false;
};

class WindowOptionsParser {
public:
    static std::string usage();
    // Returns nothing and sets `err` on bad input.
    static std::optional<WindowOptions> parse(const std::vector<std::string>& args,
                                              std::string& err);
};

}  // namespace qv::window
