#pragma once

#include <vector>

#include "apps/window/gl.h"
#include "apps/window/shaders.h"
#include "apps/window/ui_layout.h"
#include "apps/window/vertex_stream.h"
#include "engine/core/math.h"

namespace qv::window {

// Flat and textured rectangles in window pixels (y up), drawn in the order they are given: the
// interface and the service overlays. Flat ones read no texture: on a software rasteriser a
// texture read costs several times what the rest of an interface pixel does, and most of the
// interface's pixels are flat panels, buttons and the ad banners. The flat quads and the
// pictures of one texture each wait for one draw call, the flat ones drawn first; a flat quad
// that would cover a waiting picture has both drawn first, so the order given still holds
// wherever two quads meet.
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
    static void put(std::vector<Vertex>& out, const UiRect& r, const Color& c, Vec2 uv0, Vec2 uv1);
    void flush();

    ShaderProgram program_;
    ShaderProgram flat_program_;
    VertexStream stream_;
    GLuint texture_ = 0;  // of the pictures waiting
    Vec2 window_{1, 1};
    std::vector<Vertex> flat_, pictures_;
    std::vector<UiRect> picture_rects_;
};

}  // namespace qv::window
