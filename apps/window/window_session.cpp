// The window's session: what a frame of the open window does with the player's input, the
// drawing and the screenshots, and how it is torn down.
#include "apps/window/window_session.h"

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <iostream>

#include "apps/common/screen_layout.h"
#include "apps/window/gl.h"
#include "apps/window/screenshot.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv::window {

void WindowApp::Session::report(std::string_view kind, const app::ScriptLine& l,
                                const std::string& message) {
    std::cerr << "quorvane: " << script->file() << ":" << l.number << ": "
              << (kind == "expect" ? "expectation failed" : "error") << ": " << l.source << ": "
              << message << "\n";
}

WindowApp::Session::~Session() {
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

void WindowApp::Session::press_back() {
    if (overlays->back(game->services())) return;
    if (Button* b = ui->back_button()) b->click();
}

void WindowApp::Session::on_press(int finger, Vec2 p) {
    presses.up(finger);
    if (overlays->modal_up(game->services())) return;
    presses.down(finger, ui->button_at(p));
}

void WindowApp::Session::on_move(int finger, Vec2 p) {
    if (overlays->modal_up(game->services())) return;
    presses.move(finger, ui->button_at(p));
}

void WindowApp::Session::on_release(int finger, Vec2 p) {
    Button* pressed = presses.up(finger);
    if (overlays->tap(game->services(), p)) return;
    // A tap clicks the button it began on, if it also ends there.
    if (pressed && ui->button_at(p) == pressed) pressed->click();
}

void WindowApp::Session::set_background(bool background) {
    if (background != minimised) rt().set_paused(background);
    minimised = background;
}

void WindowApp::Session::toggle_fullscreen() {
    fullscreen = !fullscreen;
    SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void WindowApp::Session::handle(const SDL_Event& e) {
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

void WindowApp::Session::say(const std::optional<std::string>& line) {
    if (line) std::cerr << "quorvane: " << *line << "\n";
}

void WindowApp::Session::hand_back_memory() {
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

void WindowApp::Session::draw(float dt) {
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
                   rt().clock().real_time());
    // What the player must be told (a scene that could not be loaded, progress set aside)
    // stays on top for a while.
    std::vector<std::string> notices;
    for (const Notice& n : rt().notices())
        if (rt().clock().real_time() - n.at < kNoticeSeconds) notices.push_back(n.text);
    if (!notices.empty()) ui->draw_notices(notices, px);
    texts->end_frame();
}

void WindowApp::Session::take_due_screenshots(std::vector<ScreenshotRequest>& pending) {
    const double now = rt().clock().real_time();
    const Vec2 px = pixel_size();
    for (auto it = pending.begin(); it != pending.end();) {
        if (now + 1e-9 < it->at_seconds) {
            ++it;
            continue;
        }
        std::string err;
        if (Screenshot::save(it->file, static_cast<int>(px.x), static_cast<int>(px.y), err)) {
            std::cout << "quorvane: screenshot " << it->file.string() << " at "
                      << rt().clock().real_time() << " s\n";
        } else {
            std::cerr << "quorvane: screenshot failed: " << err << "\n";
            ++failures;
        }
        it = pending.erase(it);
    }
}

}  // namespace qv::window
