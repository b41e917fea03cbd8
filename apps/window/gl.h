#pragma once

#ifdef __EMSCRIPTEN__
// The web build: WebGL 2, which is OpenGL ES 3.0.
#include <GLES3/gl3.h>
inline constexpr bool kOpenGlEs = true;
#else
// OpenGL 3.3 core entry points. Mesa exports them directly, so no loader is needed.
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL_opengl.h>
inline constexpr bool kOpenGlEs = false;
#endif
