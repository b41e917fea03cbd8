// The window's set-up: SDL, the window and its GL context, then the game, its sound, the
// renderers and the service overlays it draws.
#include "apps/window/window_session.h"

#include <iostream>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include "apps/window/gl.h"
#include "apps/window/gl_window.h"
#include "apps/window/gl_state.h"
#include "engine/scene/runtime.h"

namespace qv::window {

namespace {

// A desktop window has a keyboard. A page has one where it has a fine pointer too (a mouse or a
// trackpad): a phone's browser has only the finger, and tells so before the first touch.
bool device_has_keyboard() {
#if defined(__EMSCRIPTEN__)
    return EM_ASM_INT({
        return window.matchMedia && window.matchMedia('(any-pointer: fine)').matches ? 1 : 0;
    }) != 0;
#else
    return true;
#endif
}

}  // namespace

bool WindowApp::Session::open_window() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    fullscreen = options.fullscreen;
    const GlWindow opened = open_gl_window("quorvane", options.width, options.height, flags);
    window = opened.window;
    gl = opened.gl;
    offscreen = opened.offscreen;
    if (!window || !gl) return false;
    GlState::get().reset();
    // A frame report measures the drawing, not the display's refresh. A browser paces the
    // frames itself.
    if (kOpenGlEs) return true;
    if (options.frame_report || options.fixed_dt > 0 || SDL_GL_SetSwapInterval(-1) != 0)
        SDL_GL_SetSwapInterval(options.frame_report || options.fixed_dt > 0 ? 0 : 1);
    const bool vsync = !offscreen && SDL_GL_GetSwapInterval() != 0;
    SDL_DisplayMode mode{};
    const int refresh_hz =
        SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate
                                                                               : 60;
    pacer = std::make_unique<FramePacer>(
        FramePacer::cap_for(options.max_fps, options.fixed_dt > 0, options.frame_report, vsync,
                            refresh_hz),
        vsync && options.max_fps < 0 ? refresh_hz : 0);
    return true;
}

bool WindowApp::Session::start_game() {
    app::AppOptions ao;
    ao.content_dir = options.content_dir;
    ao.data_dir = options.data_dir;
    ao.settings_file = options.settings_file;
    ao.scene_cache = true;
    if (options.seed) ao.seed = *options.seed;
    // Played by hand, a background load takes its own time. A script is timed in the game's
    // frames and seconds, so a scripted run waits for a load at its switch, as the simulator
    // does, and means the same on a slow machine.
    ao.deterministic_loads = !options.script.empty();
    // The game's log goes to the console from the first line the set-up writes.
    ao.on_runtime = [](Runtime& r) {
        r.log().add_sink([](LogLevel level, std::string_view line) {
            std::cerr << (level == LogLevel::Error ? "quorvane: error: " : "quorvane: ")
                      << line << "\n";
        });
    };
    try {
        game = std::make_unique<app::GameApp>(ao);
    } catch (const std::exception& e) {
        std::cerr << "quorvane: " << e.what() << "\n";
        return false;
    }
    Runtime& r = rt();
    r.input().set_has_keyboard(device_has_keyboard());
    // Every service setting, full-screen ads closing themselves or not among them, comes from the
    // settings as in the simulator, so that a script means the same in both.
    mixer = std::make_unique<AudioMixer>();
    r.set_audio(mixer.get());
    std::cerr << "quorvane: sound: " << mixer->device() << "\n";
    // The game's clicks go to the console; the full trace is the simulator's.
    r.trace_sink = [](const nlohmann::json& event) {
        const std::string kind = event.value("kind", "");
        if (kind == "click")
            std::cerr << "quorvane: clicked " << event.value("button", "?") << "\n";
        else if (kind == "tap" && event.contains("refused"))
            std::cerr << "quorvane: tap on " << event.value("object", "?") << " refused ("
                      << event.value("refused", "?") << ")\n";
    };
    mixer->prepare(r.assets());
    r.url_handler = [this](const std::string& url) {
        std::cerr << "quorvane: open " << url << "\n";
        if (!offscreen) SDL_OpenURL(url.c_str());
    };
    // The ad SDK's screen and the length of a full-screen ad, as the services read them.
    const platform::SettingsFile settings{r.settings(), {}};
    const auto ads = platform::LocalAdNetwork::settings_table().read(settings, nullptr);
    const auto stage = platform::FullScreenStage::settings_table().read(settings, nullptr);
    batch = std::make_unique<QuadBatch>();
    texts = std::make_unique<TextCache>();
    if (!texts->ready()) std::cerr << "quorvane: no DejaVu font found; texts are not drawn\n";
    scene = std::make_unique<SceneRenderer>();
    world_scale = render_scale(r.settings());
    scene->set_render_scale(world_scale);
    ui = std::make_unique<UiRenderer>(*batch, *texts);
    icons = std::make_unique<IconFont>();
    if (!icons->ready())
        std::cerr << "quorvane: no Font Awesome font found (fonts-font-awesome); icons are "
                     "drawn as plain squares\n";
    ui->set_icons(icons.get());
    pictures = std::make_unique<PictureStudio>();
    ui->set_pictures(pictures.get());
    overlays = std::make_unique<ServiceOverlays>(
        *batch, *texts, static_cast<float>(ads.screen_width),
        static_cast<float>(stage.duration_seconds));
    overlays->set_icons(icons.get());
    pointer.on_press = [this](int finger, Vec2 p) { on_press(finger, p); };
    pointer.on_release = [this](int finger, Vec2 p) { on_release(finger, p); };
    pointer.on_move = [this](int finger, Vec2 p) { on_move(finger, p); };
    pointer.open_tilt(rt().input());
    try {
        game->start();
    } catch (const std::exception& e) {
        std::cerr << "quorvane: " << e.what() << "\n";
        return false;
    }
    reload = std::make_unique<SceneReload>(options.content_dir);
    return true;
}

RenderScale WindowApp::Session::render_scale(const nlohmann::json& s) const {
    if (options.render_scale) return *options.render_scale;
    const auto w = s.find("window");
    if (w == s.end() || !w->is_object()) return {};
    const auto v = w->find("render_scale");
    if (v == w->end()) return {};
    std::string err;
    if (auto scale = RenderScale::from_json(*v, err)) return *scale;
    std::cerr << "quorvane: settings: window.render_scale " << err
              << "; picked from the frame size instead\n";
    return {};
}

}  // namespace qv::window
