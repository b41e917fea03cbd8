#include "apps/window/window_app.h"

#include <algorithm>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <iostream>
#include <map>
#include <optional>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include "apps/common/game_app.h"
#include "apps/common/screen_layout.h"
#include "apps/common/script_runner.h"
#include "apps/window/audio_mixer.h"
#include "apps/window/camera_rig.h"
#include "apps/window/frame_pacer.h"
#include "apps/window/frame_stats.h"
#include "apps/window/gl.h"
#include "apps/window/gl_state.h"
#include "apps/window/pointer_input.h"
#include "apps/window/quad_batch.h"
#include "apps/window/scene_reload.h"
#include "apps/window/scene_renderer.h"
#include "apps/window/screenshot.h"
#include "apps/window/service_overlays.h"
#include "apps/window/text_cache.h"
#include "apps/window/ui_renderer.h"
#include "apps/window/wheel_poses.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"

namespace qv::window {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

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

// Everything that lives while the window is open, in the order it must be torn down: the
// drawing before the GL context, the game before the mixer it plays through.
struct WindowApp::Session final : app::ScriptHost {
    WindowOptions& options;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    std::unique_ptr<app::GameApp> game;
    std::unique_ptr<AudioMixer> mixer;
    std::unique_ptr<FramePacer> pacer;
    std::unique_ptr<QuadBatch> batch;
    std::unique_ptr<TextCache> texts;
    std::unique_ptr<SceneRenderer> scene;
    std::unique_ptr<UiRenderer> ui;
    std::unique_ptr<IconFont> icons;
    std::unique_ptr<PictureStudio> pictures;
    std::unique_ptr<ServiceOverlays> overlays;
    std::optional<app::Script> script;
    std::unique_ptr<app::ScriptRunner> runner;
    std::unique_ptr<SceneReload> reload;  // a designer's edits, seen at once
    CameraRig camera;
    WheelPoses wheels;
    PointerInput pointer;
    FrameStats stats;
    FrameStats process_cpu;  // CPU time of the whole process per frame, the driver's threads too
    FrameStats cpu_stats;    // the game's frame and the drawing calls, before the driver draws
    FrameStats draw_calls, vertices, state_changes;
    // The button each finger went down on (finger 0 is the mouse), held pressed until it lifts.
    std::map<int, std::weak_ptr<Component>> presses;
    static constexpr int kScriptFinger = 9;  // the script's finger, apart from the player's
    bool offscreen = false;
    const void* last_scene = nullptr;
    int frames_in_scene = 0;
    bool minimised = false;
    bool fullscreen = false;
    bool running = true;
    int failures = 0;
    // The loop's own state between frames.
    std::vector<ScreenshotRequest> pending;
    Clock::time_point last;
    double last_cpu = 0;
    double first_frame = -1;
    bool after_shot = false;

    explicit Session(WindowOptions& o) : options(o) {}

    ~Session() {
        overlays.reset();
        pictures.reset();
        icons.reset();
        ui.reset();
        scene.reset();
        texts.reset();
        batch.reset();
        if (game) {
            // Closing the window: the game's hooks run and the pending preference write lands
            // while the mixer the sources stop through is still there.
            game->runtime().shutdown();
            game->runtime().set_audio(nullptr);
            game.reset();
        }
        mixer.reset();
        pacer.reset();
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    Runtime& rt() { return game->runtime(); }

    Vec2 pixel_size() const {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }

    Vec2 event_size() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }

    // --- ScriptHost --------------------------------------------------------------------------
    app::GameApp& game_app() override { return *game; }
    void report(std::string_view kind, const app::ScriptLine& l,
                const std::string& message) override {
        std::cerr << "quorvane: " << script->file() << ":" << l.number << ": "
                  << (kind == "expect" ? "expectation failed" : "error") << ": " << l.source
                  << ": " << message << "\n";
    }
    void back() override { press_back(); }
    void press(float x, float y) override { on_press(kScriptFinger, {x, pixel_size().y - y}); }
    void release(float x, float y) override { on_release(kScriptFinger, {x, pixel_size().y - y}); }

    // --- input ---------------------------------------------------------------------------------
    void press_back() {
        if (overlays->back(game->services())) return;
        if (Button* b = ui->back_button()) b->click();
    }

    static Button* as_button(const std::weak_ptr<Component>& w) {
        return dynamic_cast<Button*>(w.lock().get());
    }

    void on_press(int finger, Vec2 p) {
        if (auto old = presses.find(finger); old != presses.end()) lift(finger);
        if (overlays->modal_up(game->services())) return;
        if (Button* b = ui->button_at(p)) {
            presses[finger] = b->weak_from_this();
            b->set_pressed(true);
        }
    }

    // The finger's button is let go unless another finger still holds it.
    Button* lift(int finger) {
        auto it = presses.find(finger);
        if (it == presses.end()) return nullptr;
        Button* b = as_button(it->second);
        presses.erase(it);
        if (!b) return nullptr;
        bool still = false;
        for (auto& [f, w] : presses) still = still || as_button(w) == b;
        if (!still) b->set_pressed(false);
        return b;
    }

    void on_release(int finger, Vec2 p) {
        Button* pressed = lift(finger);
        if (overlays->tap(game->services(), p)) return;
        // A tap clicks the button it began on, if it also ends there.
        if (pressed && ui->button_at(p) == pressed) pressed->click();
    }

    void set_background(bool background) {
        if (background != minimised) rt().set_paused(background);
        minimised = background;
    }

    void toggle_fullscreen() {
        fullscreen = !fullscreen;
        SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                rt().quit();
                running = false;
                return;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        rt().set_focus(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        rt().set_focus(false);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:  // a browser's hidden page
                        set_background(true);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_SHOWN:
                        set_background(false);
                        break;
                    default:
                        break;
                }
                return;
            case SDL_APP_WILLENTERBACKGROUND:
                set_background(true);
                return;
            case SDL_APP_DIDENTERFOREGROUND:
                set_background(false);
                return;
            case SDL_KEYDOWN:
                if (!e.key.repeat && e.key.keysym.sym == SDLK_F11) toggle_fullscreen();
                if (!e.key.repeat && e.key.keysym.sym == SDLK_F5) {
                    pictures->forget();
                    say(reload->reload_now(rt()));
                }
                if (!e.key.repeat &&
                    (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
                    press_back();
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEMOTION:
            case SDL_MOUSEWHEEL:
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
                // While an ad or a service's dialog is up the game behind it takes no touches:
                // no drag turns the garage camera, no press starts a pedal. Releases still go
                // through, so a finger held from before the ad ends.
                if (overlays->modal_up(game->services())) return;
                break;
            default:
                break;
        }
        pointer.handle(e, rt().input());
    }

    void say(const std::optional<std::string>& line) {
        if (line) std::cerr << "quorvane: " << *line << "\n";
    }

    // --- set-up --------------------------------------------------------------------------------
    bool open_window() {
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            // No display: draw into an offscreen surface (EGL), which still takes screenshots.
            std::cerr << "quorvane: no display (" << SDL_GetError() << "); drawing offscreen\n";
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
            if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
                std::cerr << "quorvane: cannot start SDL video: " << SDL_GetError() << "\n";
                return false;
            }
        }
        if (const char* d = SDL_GetCurrentVideoDriver()) offscreen = std::string(d) == "offscreen";
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kOpenGlEs ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            kOpenGlEs ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        fullscreen = options.fullscreen;
        window = SDL_CreateWindow("Quorvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
        if (!window) {
            std::cerr << "quorvane: cannot open a window: " << SDL_GetError() << "\n";
            return false;
        }
        gl = SDL_GL_CreateContext(window);
        if (!gl) {
            std::cerr << "quorvane: no OpenGL 3.3 context: " << SDL_GetError() << "\n";
            return false;
        }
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

    bool start_game() {
        app::AppOptions ao;
        ao.content_dir = options.content_dir;
        ao.data_dir = options.data_dir;
        ao.settings_file = options.settings_file;
        if (options.seed) ao.seed = *options.seed;
        ao.deterministic_loads = false;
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
        std::string err;
        // In a window the player closes full-screen ads; they do not close themselves.
        game->services().set("ads.full_screen.auto_close", "false", err);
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
        scene->set_render_scale(render_scale(r.settings()));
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
        try {
            game->start();
        } catch (const std::exception& e) {
            std::cerr << "quorvane: " << e.what() << "\n";
            return false;
        }
        reload = std::make_unique<SceneReload>(options.content_dir);
        return true;
    }

    // The command line's, else the settings', else picked from the frame size. A bad value in
    // the settings is said and the run goes on with the picked one.
    RenderScale render_scale(const nlohmann::json& s) const {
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

    // --- the frame -----------------------------------------------------------------------------
    // A scene's load and its first frames (the driver compiles its shaders then) leave freed
    // memory spread through the heap, which the C library keeps; handed back, a long run holds
    // what the scene it shows needs.
    void hand_back_memory() {
        if (rt().active_scene() != last_scene) {
            last_scene = rt().active_scene();
            frames_in_scene = 0;
        }
        if (++frames_in_scene == 2 || frames_in_scene == 120) {
#if defined(__GLIBC__)
            malloc_trim(0);  // only glibc keeps freed memory this way; the browser's heap cannot shrink
#endif
        }
    }

    void draw(float dt) {
        const Vec2 px = pixel_size();
        wheels.update(rt(), dt);
        const CameraView view = camera.view(rt(), px.x / std::max(1.f, px.y), dt);
        // The banners are drawn opaque over their strips, last.
        const ScreenInsets ad_strips = app::ScreenLayout::insets_around(
            app::ScreenLayout(overlays->dp_width()).ads(game->services(), px), px);
        scene->draw(rt(), view, px, &wheels, ad_strips.safe_area(px));
        ui->set_insets(ad_strips);
        ui->draw(rt(), px);
        // The level being built behind the loading panel, over the wait the player has.
        if (auto load = rt().background_load(); load && !load->is_done() && !load->failed())
            ui->draw_progress(load->shown_progress(rt().clock().time()), px);
        // The services' own dialogs lie over the whole window, ads included, so they take the
        // window's scale rather than the game's canvas inside the ad strips.
        overlays->draw(game->services(), px, UiLayout().canvas_scale(px),
                       rt().clock().unscaled_time());
        // What the player must be told (a scene that could not be loaded, progress set aside)
        // stays on top for a while.
        std::vector<std::string> notices;
        for (const Notice& n : rt().notices())
            if (rt().clock().unscaled_time() - n.at < kNoticeSeconds) notices.push_back(n.text);
        if (!notices.empty()) ui->draw_notices(notices, px);
        texts->end_frame();
    }

    void take_due_screenshots(std::vector<ScreenshotRequest>& pending) {
        const double now = rt().clock().unscaled_time();
        const Vec2 px = pixel_size();
        for (auto it = pending.begin(); it != pending.end();) {
            if (now + 1e-9 < it->at_seconds) {
                ++it;
                continue;
            }
            std::string err;
            if (Screenshot::save(it->file, static_cast<int>(px.x), static_cast<int>(px.y), err)) {
                std::cout << "quorvane: screenshot " << it->file.string() << " at "
                          << rt().clock().unscaled_time() << " s\n";
            } else {
                std::cerr << "quorvane: screenshot failed: " << err << "\n";
                ++failures;
            }
            it = pending.erase(it);
        }
    }
};

WindowApp::WindowApp(WindowOptions options, Clock::time_point started)
    : options_(std::move(options)), started_(started) {}

WindowApp::~WindowApp() = default;

Runtime* WindowApp::runtime() {
    return session_ && session_->game ? &session_->rt() : nullptr;
}

void WindowApp::set_background(bool background) {
    if (session_ && session_->game) session_->set_background(background);
}

std::vector<WindowApp::TapTarget> WindowApp::tap_targets() {
    std::vector<TapTarget> out;
    if (!session_ || !session_->game) return out;
    Session& s = *session_;
    const bool modal = s.overlays->modal_up(s.game->services());
    const auto& elements = s.ui->elements();
    for (const auto& e : elements) {
        auto* b = e.object->get_component<Button>();
        if (!b) continue;
        TapTarget t{e.object->name, e.rect.min, e.rect.max};
        for (float f : {0.5f, 0.1f, 0.3f, 0.7f, 0.9f}) {
            for (float g : {0.5f, 0.1f, 0.3f, 0.7f, 0.9f}) {
                const Vec2 p = glm::mix(e.rect.min, e.rect.max, Vec2{g, f});
                if (modal || !b->interactable || UiRenderer::button_at(elements, p) != b ||
                    s.overlays->takes(p))
                    continue;
                t.reachable = true;
                t.at = p;
                break;
            }
            if (t.reachable) break;
        }
        out.push_back(std::move(t));
    }
    for (const auto& c : s.overlays->controls())
        out.push_back({c.label, c.rect.min, c.rect.max, true, (c.rect.min + c.rect.max) * 0.5f});
    return out;
}

int WindowApp::run() {
    if (auto failed = open()) return *failed;
    while (step()) {
    }
    return finish();
}

std::optional<int> WindowApp::open() {
    session_ = std::make_unique<Session>(options_);
    Session& s = *session_;
    if (!options_.script.empty()) {
        try {
            s.script = app::Script::load(options_.script);
            const auto notes = s.script->check_for(
                app::ScriptApp::Window,
                options_.fixed_dt > 0 ? std::optional<double>(options_.fixed_dt) : std::nullopt);
            for (const auto& line : notes) std::cerr << "quorvane: " << line << "\n";
        } catch (const app::ScriptError& e) {
            std::cerr << "quorvane: " << e.what() << "\n";
            session_.reset();
            return 2;
        }
    }
    if (!s.open_window() || !s.start_game()) {
        session_.reset();
        return 1;
    }
    if (s.script) s.runner = std::make_unique<app::ScriptRunner>(*s.script, app::ScriptApp::Window, s);
    s.pending = options_.screenshots;
    std::sort(s.pending.begin(), s.pending.end(),
              [](auto& a, auto& b) { return a.at_seconds < b.at_seconds; });
    s.last = Clock::now();
    s.last_cpu = FrameStats::process_cpu_seconds();
    return std::nullopt;
}

bool WindowApp::step() {
    Session& s = *session_;
    if (!s.running) return false;
    auto& pending = s.pending;
    const auto frame_start = Clock::now();
    const double cpu_start = FrameStats::process_cpu_seconds();
    s.pointer.set_window(s.event_size(), s.pixel_size());
    s.pointer.begin_frame(s.rt().input());
    SDL_Event e;
    while (SDL_PollEvent(&e)) s.handle(e);
    if (!s.running) return false;
    if (s.minimised) {
        // Minimised: no frames until the window comes back, and no leap in time after. A
        // browser calls again by itself, and must not be kept waiting.
#ifndef __EMSCRIPTEN__
        SDL_WaitEventTimeout(nullptr, 100);
#endif
        s.last = Clock::now();
        return true;
    }
    const double measured = seconds_between(s.last, frame_start);
    const double measured_cpu = cpu_start - s.last_cpu;
    s.last = frame_start;
    s.last_cpu = cpu_start;
    const double dt =
        options_.fixed_dt > 0 ? options_.fixed_dt : std::clamp(measured, 0.0, kMaxFrameSeconds);
    const auto reloaded = s.reload->poll(s.rt(), seconds_between(started_, frame_start));
    // An edited picture prefab (or a prefab it places) is seen in the reloaded scene too.
    if (reloaded && reloaded->starts_with("reloading")) s.pictures->forget();
    s.say(reloaded);
    if (s.runner) s.runner->step();
    s.pointer.update_keys(s.rt().input());
    s.rt().frame(dt);
    s.pointer.end_frame();
    if (s.rt().quit_requested()) s.running = false;
    s.hand_back_memory();
    s.draw(static_cast<float>(dt));
    const DrawCounts counts = GlState::get().take_counts();
    const double submitted = seconds_between(frame_start, Clock::now());
    const std::size_t shots_before = pending.size();
    s.take_due_screenshots(pending);
    SDL_GL_SwapWindow(s.window);
    // Drivers queue the drawing and swap without waiting for it; the report measures it done.
    if (options_.frame_report)
        glFinish();
    else
        s.pacer->frame_swapped();
    if (s.first_frame < 0) s.first_frame = seconds_between(started_, Clock::now());
    // Frames that waited on a screenshot would only measure the picture's writing.
    else if (!s.after_shot && s.rt().clock().unscaled_time() >= options_.report_from) {
        // The times, measured at a frame's start, are the previous frame's; the counts this one's.
        s.stats.add(measured);
        s.process_cpu.add(measured_cpu);
        s.cpu_stats.add(submitted);
        s.draw_calls.add(static_cast<double>(counts.draw_calls));
        s.vertices.add(static_cast<double>(counts.vertices));
        s.state_changes.add(static_cast<double>(counts.state_changes));
    }
    s.after_shot = shots_before != pending.size();
    if (options_.quit_after > 0 &&
        s.rt().clock().unscaled_time() + 1e-9 >= options_.quit_after) {
        s.rt().quit();
        s.running = false;
    }
    return s.running;
}

int WindowApp::finish() {
    if (!session_) return 1;
    Session& s = *session_;
    for (const auto& p : s.pending) {
        std::cerr << "quorvane: the run ended before the screenshot " << p.file.string() << "\n";
        ++s.failures;
    }
    // A run asked to succeed (--quit-after, a script) fails when a scene could not be loaded.
    if (const int failed = s.rt().scene_load_failures(); failed > 0) {
        std::cerr << "quorvane: " << failed << (failed == 1 ? " scene load" : " scene loads")
                  << " failed\n";
        ++s.failures;
    }
    if (options_.frame_report) {
        const Vec2 px = s.pixel_size();
        std::printf("quorvane: %dx%d, first frame %.0f ms after start, %zu triangles\n",
                    static_cast<int>(px.x), static_cast<int>(px.y), s.first_frame * 1e3,
                    s.scene->triangles());
        std::printf("quorvane: wall %s\n", s.stats.summary().c_str());
        std::printf("quorvane: cpu of the whole process %s\n", s.process_cpu.summary().c_str());
        std::printf("quorvane: of which the game and the draw calls: %s\n",
                    s.cpu_stats.summary().c_str());
        std::printf("quorvane: per frame (median): %.0f draw calls, %.0f vertices, %.0f state "
                    "changes\n",
                    s.draw_calls.percentile(50), s.vertices.percentile(50),
                    s.state_changes.percentile(50));
        const Vec2 world = s.scene->world_size();
        std::printf("quorvane: the world drawn at %dx%d (render scale %.2f), the interface at "
                    "%dx%d\n",
                    static_cast<int>(world.x), static_cast<int>(world.y), s.scene->render_scale(),
                    static_cast<int>(px.x), static_cast<int>(px.y));
        std::printf("quorvane: %llu glyphs rasterised, on %zu interface atlas pages\n",
                    static_cast<unsigned long long>(s.texts->glyphs_rasterised()),
                    s.texts->atlas().pages());
        const auto memory = FrameStats::resident_memory();
        std::printf("quorvane: resident memory at the end %.1f MiB, at most %.1f MiB\n",
                    static_cast<double>(memory.now_bytes) / (1 << 20),
                    static_cast<double>(memory.peak_bytes) / (1 << 20));
    }
    // A script error is bad input, as before the window opened; a failed expectation a failure.
    int status = s.failures ? 1 : 0;
    if (s.runner && s.runner->failures() > 0) status = 1;
    if (s.runner && s.runner->stopped()) status = 2;
    session_.reset();
    return status;
}

}  // namespace qv::window
