#pragma once

// OpenGL 3.3 core entry points. Mesa exports them directly, so no loader is needed.
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL_opengl.h>
