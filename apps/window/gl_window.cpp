/*
 * Starts SDL video, then makes a window and its GL context, stopping at the first step that fails.
 * The caller tells how far it got from the null members: a window can come back with a null gl,
 * and SDL may be running without a window.
 */
#include "apps/window/gl_window.h"

#include <iostream>
#include <string>

#include "apps/window/gl.h"

namespace qv::window {

GlWindow open_gl_window(const char* who, int width, int height, Uint32 extra_flags) {
    GlWindow w;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        // No display: draw into an offscreen surface (EGL), which still takes screenshots.
        std::cerr << who << ": no display (" << SDL_GetError() << "); drawing offscreen\n";
        // SDL reads the hint while starting, so it has to be set before the second try.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::cerr << who << ": cannot start SDL video: " << SDL_GetError() << "\n";
            return w;
        }
    }
    // Asks the driver that is running, because the environment can also choose the offscreen one.
    if (const char* d = SDL_GetCurrentVideoDriver()) w.offscreen = std::string(d) == "offscreen";
    // These attributes shape what is created after them, so they precede the window as well as the
    // context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kOpenGlEs ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        kOpenGlEs ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    w.window = SDL_CreateWindow("Quorvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, SDL_WINDOW_OPENGL | extra_flags);
    if (!w.window) {
        std::cerr << who << ": cannot open a window: " << SDL_GetError() << "\n";
        return w;
    }
    w.gl = SDL_GL_CreateContext(w.window);
    if (!w.gl) std::cerr << who << ": no OpenGL 3.3 context: " << SDL_GetError() << "\n";
    return w;
}

}  // namespace qv::window
