#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "apps/common/game_app.h"
#include "apps/common/script_runner.h"
#include "apps/window/audio_mixer.h"
#include "apps/window/camera_rig.h"
#include "apps/window/frame_clock.h"
#include "apps/window/frame_pacer.h"
#include "apps/window/frame_stats.h"
#include "apps/window/pointer_input.h"
#include "apps/window/quad_batch.h"
#include "apps/window/scene_reload.h"
#include "apps/window/scene_renderer.h"
#include "apps/window/service_overlays.h"
#include "apps/window/text_cache.h"
#include "apps/window/ui_renderer.h"
#include "apps/window/wheel_poses.h"
#include "apps/window/window_app.h"
#include "engine/ui/finger_presses.h"
#include "engine/ui/ui.h"

namespace qv::window {

// Everything that lives while the window is open, in the order it must be torn down: the
// drawing before the GL context, the game before the mixer it plays through.
struct WindowApp::Session final : app::ScriptHost {
    using Clock = std::chrono::steady_clock;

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
    RenderScale world_scale;              // the command line's or the settings'
    // The drawing surface's size where the host sizes it (WindowApp::surface_size): SDL's own
    // figure is the screen's.
    std::optional<Vec2> surface;
    CameraRig camera;
    WheelPoses wheels;
    PointerInput pointer;
    FrameStats stats;
    FrameStats process_cpu;  // CPU time of the whole process per frame, the driver's threads too
    FrameStats cpu_stats;    // the game's frame and the drawing calls, before the driver draws
    FrameStats main_cpu;     // the same in the main thread's own CPU time
    FrameStats draw_calls, vertices, state_changes;
    // The button each finger holds (finger 0 is the mouse), pressed until it lifts.
    FingerPresses presses;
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
    FrameClock frame_clock;
    double last_cpu = 0;
    double first_frame = -1;
    bool after_shot = false;

    explicit Session(WindowOptions& o) : options(o) {}

    ~Session();

    Runtime& rt() { return game->runtime(); }

    Vec2 pixel_size() const {
        if (surface) return *surface;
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
                const std::string& message) override;
    void back() override { press_back(); }
    void press(float x, float y) override { on_press(kScriptFinger, {x, pixel_size().y - y}); }
    void release(float x, float y) override { on_release(kScriptFinger, {x, pixel_size().y - y}); }
    Vec2 screen_size() const override { return pixel_size(); }

    // --- input ---------------------------------------------------------------------------------
    void press_back();

    void on_press(int finger, Vec2 p);
    void on_move(int finger, Vec2 p);

    void on_release(int finger, Vec2 p);

    void set_background(bool background);
    void toggle_fullscreen();
    void handle(const SDL_Event& e);
    void say(const std::optional<std::string>& line);

    // --- set-up --------------------------------------------------------------------------------
    bool open_window();
    bool start_game();
    // The command line's, else the settings', else picked from the frame size. A bad value in
    // the settings is said and the run goes on with the picked one.
    RenderScale render_scale(const nlohmann::json& s) const;

    // --- the frame -----------------------------------------------------------------------------
    // A scene's load and its first frames (the driver compiles its shaders then) leave freed
    // memory spread through the heap, which the C library keeps; handed back, a long run holds
    // what the scene it shows needs.
    void hand_back_memory();
    void draw(float dt);
    void take_due_screenshots(std::vector<ScreenshotRequest>& pending);
};

}  // namespace qv::window
