#pragma once

#include <vector>

#include "apps/window/gl.h"
#include "apps/window/shaders.h"
#include "apps/window/ui_layout.h"
#include "apps/window/vertex_stream.h"
#include "engine/core/math.h"

namespace qv::window {

// Flat and textured rectangles in window pixels (y up), drawn in the order they are given: the
// interface and the service overlays. Consecutive quads of one texture, or consecutive flat
// ones, go in one draw call. Flat ones read no texture: on a software rasteriser a texture read
// costs several times what the rest of an interface pixel does, and most of the interface's
// pixels are flat panels, buttons and the ad banners.
class QuadBatch {
public:
    QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    void begin(Vec2 window);
    void rect(const UiRect& r, const Color& c);
    // `uv0` is the texture coordinate at the rectangle's top left, `uv1` at its bottom right.
    void image(const UiRect& r, GLuint texture, const Color& c, Vec2 uv0 = {0, 0},
               Vec2 uv1 = {1, 1});
    void outline(const UiRect& r, float width, const Color& c);
    void end();

private:
    struct Vertex {
        float x, y, u, v, r, g, b, a;
    };
    void put(const UiRect& r, const Color& c, Vec2 uv0, Vec2 uv1);
    void flush();

    ShaderProgram program_;
    ShaderProgram flat_program_;
    VertexStream stream_;
    GLuint texture_ = 0;
    bool flat_ = false;  // the quads waiting are flat ones, drawn without the texture
    Vec2 window_{1, 1};
    std::vector<Vertex> vertices_;
};

}  // namespace qv::window
