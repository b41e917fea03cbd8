#pragma once

#include <SDL2/SDL.h>

namespace qv::window {

// SDL's video (offscreen, through EGL, where there is no display), a window and its OpenGL 3.3
// core (or ES 3.0) context with a double buffer and a 24-bit depth buffer: the set-up of the
// game's window, and of the floor benchmark that measures what the same set-up costs.
struct GlWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool offscreen = false;
};
// Null members and an error on stderr (prefixed with `who`) when something cannot be made.
GlWindow open_gl_window(const char* who, int width, int height, Uint32 extra_flags);

}  // namespace qv::window
