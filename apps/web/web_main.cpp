// The game in a browser page. The browser owns the loop: it calls one frame per animation
// callback (requestAnimationFrame), and the page stays alive after main returns. The player's
// data folder is the browser's persistent storage (IndexedDB through IDBFS, mounted and loaded
// by web_pre.js before main runs); what the game writes there is copied back after every
// preference flush, after a service file changed, and when the page is hidden.
//
// Where the render scale is below 1 the canvas's drawing buffer is given that share of the
// screen's pixels and the browser's compositor scales it to the page, as it does every canvas:
// the frame is drawn once, at that size, without a full-screen pass to scale it up.
//
// Tilt: browsers tell the phone's attitude as events (deviceorientation), which the page turns
// into the "Tilt" axis (quorvane-page.js) and keeps as Module.qvTilt; each frame passes it on.
// The first reading tells the game the device has the sensor at all.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/window/frame_stats.h"
#include "apps/window/window_app.h"
#include "apps/window/window_options.h"
#include "engine/physics/car_controller.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace {

using qv::window::FrameStats;
using qv::window::WindowApp;

struct Page {
    std::unique_ptr<WindowApp> app;
    std::filesystem::path data_dir;
    // What the data folder held when it was last copied to storage: the preference flushes and
    // every file's size and time.
    std::string stored_signature;
    double last_frame_ms = 0;
    bool drawn = false;
    int online = -1;       // the browser's word on the network, as last told to the game
    FrameStats intervals;  // from one animation callback to the next
    FrameStats work;       // the game's frame and its drawing calls
};

Page page;

std::string data_signature() {
    std::string sig;
    if (auto* rt = page.app ? page.app->runtime() : nullptr)
        sig = std::to_string(rt->prefs().flush_count()) + ";";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(page.data_dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code e2;
        const auto size = it->file_size(e2);
        const auto time = static_cast<long long>(
            it->last_write_time(e2).time_since_epoch().count() % 1000000000000000000LL);
        sig += it->path().filename().string() + ":" + std::to_string(size) + ":" +
               std::to_string(time) + ";";
    }
    return sig;
}

// Copies the data folder to the browser's storage when it changed (or always, when asked).
void store(bool always) {
    std::string sig = data_signature();
    if (!always && sig == page.stored_signature) return;
    page.stored_signature = std::move(sig);
    EM_ASM(Module.qvStore(););
}

void end_run() {
    emscripten_cancel_main_loop();
    const int status = page.app->finish();
    page.app.reset();
    store(true);
    std::cerr << "quorvane: the game has ended (status " << status << ")\n";
}

// The drawing buffer at the render scale of the screen's pixels under the canvas. SDL sets it to
// the whole of them again when the page is resized; the next frame sizes it back.
void size_canvas() {
    double css_w = 0, css_h = 0;
    if (emscripten_get_element_css_size("#canvas", &css_w, &css_h) != EMSCRIPTEN_RESULT_SUCCESS ||
        css_w < 1 || css_h < 1)
        return;
    const double ratio = emscripten_get_device_pixel_ratio();
    const qv::Vec2 want = page.app->surface_size({static_cast<float>(std::round(css_w * ratio)),
                                                  static_cast<float>(std::round(css_h * ratio))});
    int w = 0, h = 0;
    emscripten_get_canvas_element_size("#canvas", &w, &h);
    if (w != static_cast<int>(want.x) || h != static_cast<int>(want.y))
        emscripten_set_canvas_element_size("#canvas", static_cast<int>(want.x),
                                           static_cast<int>(want.y));
}

// The services find the network where the browser does: offline, no consent form, no fetch, no
// ads. Only a change is passed on, so a script's `set network` holds until the browser's changes.
void follow_network() {
    const int online = EM_ASM_INT(return navigator.onLine ? 1 : 0;);
    if (online == page.online) return;
    page.online = online;
    if (auto* rt = page.app->runtime()) rt->set_network_reachable(online != 0);
}

// The phone's tilt, as the page last read it (none until the browser sends a reading; a device
// without the sensor sends none, and the game keeps its buttons).
void follow_tilt() {
    const double tilt = EM_ASM_DOUBLE(return typeof Module.qvTilt == 'number' ? Module.qvTilt : NaN;);
    auto* rt = page.app->runtime();
    if (std::isnan(tilt) || !rt) return;
    rt->input().set_has_tilt(true);
    rt->input().set_axis("Tilt", static_cast<float>(std::clamp(tilt, -1.0, 1.0)));
}

void frame() {
    const double now = emscripten_get_now();
    size_canvas();
    follow_network();
    follow_tilt();
    if (page.last_frame_ms > 0) page.intervals.add((now - page.last_frame_ms) / 1e3);
    page.last_frame_ms = now;
    const bool more = page.app->step();
    page.work.add((emscripten_get_now() - now) / 1e3);
    // The page's clock at the end of the first frame: from the navigation to a drawn game.
    if (!page.drawn) EM_ASM(Module.qvFirstFrameMs = performance.now(););
    page.drawn = true;
    if (!more) {
        end_run();
        return;
    }
    store(false);
}

EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    // Hidden: no more animation callbacks come, so the game pauses (and flushes its
    // preferences) now, and the data is stored before the page may be discarded.
    if (!page.app) return EM_FALSE;
    page.app->set_background(e->hidden);
    if (e->hidden) store(true);
    page.last_frame_ms = 0;
    return EM_FALSE;
}

}  // namespace

extern "C" {

// What a tap can reach (WindowApp::tap_targets) as JSON, in CSS pixels from the canvas's top
// left. The browser test finds its buttons here and then touches the screen there as a player.
EMSCRIPTEN_KEEPALIVE const char* qv_web_tap_targets() {
    static std::string out;
    nlohmann::json list = nlohmann::json::array();
    int px_w = 0, px_h = 0;
    double css_w = 0, css_h = 0;
    if (page.app && emscripten_get_canvas_element_size("#canvas", &px_w, &px_h) == 0 &&
        emscripten_get_element_css_size("#canvas", &css_w, &css_h) == 0 && px_w > 0 && px_h > 0) {
        const double kx = css_w / px_w, ky = css_h / px_h;
        for (const auto& t : page.app->tap_targets()) {
            list.push_back({{"name", t.name},
                            {"x", t.min.x * kx},
                            {"y", (px_h - t.max.y) * ky},
                            {"w", (t.max.x - t.min.x) * kx},
                            {"h", (t.max.y - t.min.y) * ky},
                            {"reachable", t.reachable},
                            {"at_x", t.at.x * kx},
                            {"at_y", (px_h - t.at.y) * ky}});
        }
    }
    out = list.dump();
    return out.c_str();
}

// The frame times so far as JSON; `restart` starts counting afresh (from a level, say).
EMSCRIPTEN_KEEPALIVE const char* qv_web_frame_report(int restart) {
    static std::string out;
    auto ms = [](const FrameStats& s, double p) { return s.percentile(p) * 1e3; };
    nlohmann::json j = {
        {"frames", page.intervals.count()},
        {"interval_median_ms", ms(page.intervals, 50)},
        {"interval_p90_ms", ms(page.intervals, 90)},
        {"work_median_ms", ms(page.work, 50)},
        {"work_p90_ms", ms(page.work, 90)},
    };
    out = j.dump();
    if (restart) {
        page.intervals = {};
        page.work = {};
    }
    return out.c_str();
}

// The player's car as JSON, for tests: the steering asked of it (the "Horizontal" axis, -1..1 to
// the right) and its heading in degrees (growing as it turns right); null without one.
EMSCRIPTEN_KEEPALIVE const char* qv_web_player_car() {
    static std::string out;
    nlohmann::json j = nullptr;
    if (auto* rt = page.app ? page.app->runtime() : nullptr) {
        for (qv::CarController* c : rt->find_components<qv::CarController>()) {
            if (!c->driven()) continue;
            const qv::Vec3 f = c->object().transform().forward();
            j = {{"steer", rt->input().axis("Horizontal")},
                 {"heading", std::atan2(f.x, f.z) * 180 / 3.14159265358979},
                 {"speed_kmh", c->speed_kmh()}};
            break;
        }
    }
    out = j.dump();
    return out.c_str();
}

EMSCRIPTEN_KEEPALIVE void qv_web_set_background(int background) {
    if (!page.app) return;
    page.app->set_background(background != 0);
    if (background) store(true);
}

}  // extern "C"

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string err;
    auto options = qv::window::WindowOptionsParser::parse(args, err);
    if (!options) {
        std::cerr << "quorvane: error: " << err << "\n";
        return 2;
    }
    if (!args.empty()) {
        std::cerr << "quorvane: options:";
        for (auto& a : args) std::cerr << " " << a;
        std::cerr << "\n";
    }
    // The page's folders (web_pre.js): the packaged content and the persistent data.
    if (options->content_dir == "content") options->content_dir = "/content";
    if (options->data_dir.empty()) options->data_dir = "/data";
    page.data_dir = options->data_dir;
    // The window is the canvas as the page lays it out.
    double css_w = 0, css_h = 0;
    if (emscripten_get_element_css_size("#canvas", &css_w, &css_h) == EMSCRIPTEN_RESULT_SUCCESS &&
        css_w >= 1 && css_h >= 1) {
        options->width = static_cast<int>(css_w);
        options->height = static_cast<int>(css_h);
    }
    page.app = std::make_unique<WindowApp>(*options, started);
    if (auto failed = page.app->open()) {
        std::cerr << "quorvane: error: the game did not start (status " << *failed << ")\n";
        page.app.reset();
        return *failed;
    }
    page.stored_signature = data_signature();
    follow_network();
    size_canvas();
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, on_visibility);
    emscripten_set_main_loop(frame, 0, EM_FALSE);
    return 0;
}
