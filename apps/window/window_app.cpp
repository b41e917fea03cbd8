/*
 * Runs the window program from opening to exit code: `open` builds the session, `step` plays one
 * frame at a time and `finish` reports and tears down. The phases are separate so that a host can
 * call `step` itself, as a browser does, instead of `run`. A step takes input first, then the
 * script, the game's frame, the drawing, screenshots and the swap. All the state lives in the
 * session, which is gone after a failed `open` or after `finish`, so the query methods check for
 * it.
 */
#include "apps/window/window_app.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "apps/window/gl.h"
#include "apps/window/gl_state.h"
#include "apps/window/window_session.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv::window {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

}  // namespace

WindowApp::WindowApp(WindowOptions options, Clock::time_point started)
    : options_(std::move(options)), started_(started) {}

WindowApp::~WindowApp() = default;

// Null before the game has started and again after `finish`.
Runtime* WindowApp::runtime() {
    return session_ && session_->game ? &session_->rt() : nullptr;
}

// Moves the resolution scaling from the scene to the whole surface: the scene's own scale goes to
// its maximum, and the world's scale for this frame sizes the returned target instead. The size is
// also kept in the session. Without a game the screen size comes back unchanged.
Vec2 WindowApp::surface_size(Vec2 screen) {
    if (!session_ || !session_->game) return screen;
    Session& s = *session_;
    s.scene->set_render_scale(RenderScale{RenderScale::kMax});
    s.surface =
        RenderScale::target_size(screen, s.world_scale.for_frame(screen, s.rt().quality_level()));
    return *s.surface;
}

void WindowApp::set_background(bool background) {
    if (session_ && session_->game) session_->set_background(background);
}

// Buttons that cannot be pressed are listed too, without being marked reachable. The test is the
// same hit test real taps use, so a target's point is one that works.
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
        // Tries a grid of 25 points, the centre first, so a partly covered button is still found.
        // `f` goes up the button and `g` across it.
        for (float f : {0.5f, 0.1f, 0.3f, 0.7f, 0.9f}) {
            for (float g : {0.5f, 0.1f, 0.3f, 0.7f, 0.9f}) {
                const Vec2 p = glm::mix(e.rect.min, e.rect.max, Vec2{g, f});
                // While a modal overlay is up no game button passes; otherwise the point must hit
                // this very button and not be claimed by an overlay.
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
    // The overlays' own controls count as reachable at their centres, modal or not.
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

// Nothing on success, otherwise the exit code: 2 for a bad script, 1 when the window or the game
// fails to start. The script is read first, so a bad one is reported before any window appears.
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
    // Made only now because the runner works on the started session. It is given the script held
    // there.
    if (s.script) s.runner = std::make_unique<app::ScriptRunner>(*s.script, app::ScriptApp::Window, s);
    s.pending = options_.screenshots;
    // Sorted by time, so the earliest screenshot is at the front.
    std::sort(s.pending.begin(), s.pending.end(),
              [](auto& a, auto& b) { return a.at_seconds < b.at_seconds; });
    s.frame_clock = FrameClock(options_.fixed_dt);
    // Restarted once loading is over, so that the first frame's step does not include it.
    s.frame_clock.restart(seconds_between(started_, Clock::now()));
    s.last_cpu = FrameStats::process_cpu_seconds();
    return std::nullopt;
}

bool WindowApp::step() {
    Session& s = *session_;
    if (!s.running) return false;
    auto& pending = s.pending;
    // All three clocks are read before any work, so that input and events count towards the
    // frame's cost.
    const auto frame_start = Clock::now();
    const double cpu_start = FrameStats::process_cpu_seconds();
    const double main_start = FrameStats::thread_cpu_seconds();
    s.pointer.set_window(s.event_size(), s.pixel_size());
    s.pointer.begin_frame(s.rt().input());
    s.rt().input().set_pixels_per_dp(s.pixel_size().x / std::max(1.f, s.overlays->dp_width()));
    SDL_Event e;
    while (SDL_PollEvent(&e)) s.handle(e);
    // An event just handled may have ended the run; the game then gets no further frame.
    if (!s.running) return false;
    if (s.minimised) {
        // Minimised: no frames until the window comes back, and no leap in time after. A
        // browser calls again by itself, and must not be kept waiting.
#ifndef __EMSCRIPTEN__
        SDL_WaitEventTimeout(nullptr, 100);
#endif
        s.frame_clock.restart(seconds_between(started_, Clock::now()));
        return true;
    }
    const double dt = s.frame_clock.tick(seconds_between(started_, frame_start));
    const double measured = s.frame_clock.measured();
    // From one frame's start to the next, over all threads, so it can exceed the wall time.
    const double measured_cpu = cpu_start - s.last_cpu;
    s.last_cpu = cpu_start;
    const auto reloaded = s.reload->poll(s.rt(), seconds_between(started_, frame_start));
    // An edited picture prefab (or a prefab it places) is seen in the reloaded scene too.
    if (reloaded && reloaded->starts_with("reloading")) s.pictures->forget();
    s.say(reloaded);
    // The script acts before the keys are updated and the game's frame runs, so what it does can
    // take effect in this same frame.
    if (s.runner) s.runner->step();
    s.pointer.update_keys(s.rt().input());
    s.rt().frame(dt);
    s.pointer.end_frame();
    if (s.rt().quit_requested()) s.running = false;
    s.hand_back_memory();
    s.draw(static_cast<float>(dt));
    // Taken right after the drawing, before screenshots could add to the counts, and taken every
    // frame so that each starts from zero.
    const DrawCounts counts = GlState::get().take_counts();
    const double submitted = seconds_between(frame_start, Clock::now());
    const double main_thread = FrameStats::thread_cpu_seconds() - main_start;
    const std::size_t shots_before = pending.size();
    s.take_due_screenshots(pending);
    SDL_GL_SwapWindow(s.window);
    // Drivers queue the drawing and swap without waiting for it; the report measures it done.
    // A browser paces the frames itself and has no pacer.
    if (options_.frame_report)
        glFinish();
    else if (s.pacer)
        s.pacer->frame_swapped();
    // The first frame only sets this time and stays out of the statistics, which its one-off work
    // would distort.
    if (s.first_frame < 0) s.first_frame = seconds_between(started_, Clock::now());
    // Frames that waited on a screenshot would only measure the picture's writing.
    else if (!s.after_shot && s.rt().clock().real_time() >= options_.report_from) {
        // The times, measured at a frame's start, are the previous frame's; the counts this one's.
        s.stats.add(measured);
        s.process_cpu.add(measured_cpu);
        s.cpu_stats.add(submitted);
        s.main_cpu.add(main_thread);
        s.draw_calls.add(static_cast<double>(counts.draw_calls));
        s.vertices.add(static_cast<double>(counts.vertices));
        s.state_changes.add(static_cast<double>(counts.state_changes));
    }
    // Remembered for the next step: the times measured there cover this frame, with the picture's
    // writing in it.
    s.after_shot = shots_before != pending.size();
    // A scripted run ends with its script, as in the simulator, unless it is asked to go on.
    const bool script_over = options_.quit_after <= 0 && s.runner && s.runner->done();
    // The small allowance is for rounding in summed steps: 0.1 added ten times gives slightly less
    // than 1, which would cost one more frame.
    if (script_over || (options_.quit_after > 0 &&
                        s.rt().clock().real_time() + 1e-9 >= options_.quit_after)) {
        s.rt().quit();
        s.running = false;
    }
    return s.running;
}

// Must be called once the steps are over; a second call, or one after a failed `open`, finds no
// session and returns 1.
int WindowApp::finish() {
    if (!session_) return 1;
    Session& s = *session_;
    // Whatever is still pending was never taken, and each one counts as a failure.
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
        std::printf("quorvane: the same in the main thread's cpu: %s\n",
                    s.main_cpu.summary().c_str());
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
        const auto own = FrameStats::own_memory();
        std::printf("quorvane: the game's own memory at the end %.1f MiB: heap %.1f MiB, "
                    "anonymous mappings %.1f MiB (the driver's code, %.1f MiB, left out)\n",
                    static_cast<double>(own.total()) / (1 << 20),
                    static_cast<double>(own.heap_bytes) / (1 << 20),
                    static_cast<double>(own.mapped_bytes) / (1 << 20),
                    static_cast<double>(own.driver_code_bytes) / (1 << 20));
    }
    // A script error is bad input, as before the window opened; a failed expectation a failure.
    int status = s.failures ? 1 : 0;
    // The order sets the precedence: a script that was stopped gives 2 even when expectations or
    // screenshots failed as well.
    if (s.runner && s.runner->failures() > 0) status = 1;
    if (s.runner && s.runner->stopped()) status = 2;
    // Last, because the report and the status above read from the session.
    session_.reset();
    return status;
}

}  // namespace qv::window
