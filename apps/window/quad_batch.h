#pragma once

#include <vector>

#include "apps/window/gl.h"
#include "apps/window/picture_atlas.h"
#include "apps/window/shaders.h"
#include "apps/window/ui_layout.h"
#include "apps/window/vertex_stream.h"
#include "engine/core/math.h"

namespace qv::window {

// Flat and textured rectangles in window pixels (y up), drawn in the order they are given: the
// interface and the service overlays. Consecutive quads of one texture go in one draw call.
class QuadBatch {
public:
    QuadBatch();
    ~QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    // Flat rectangles then draw from the atlas's white, in the same draw as its pictures.
    void use_atlas(const PictureAtlas* atlas) { atlas_ = atlas; }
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
    void flush();

    ShaderProgram program_;
    VertexStream stream_;
    GLuint white_ = 0;
    GLuint texture_ = 0;
    const PictureAtlas* atlas_ = nullptr;
    Vec2 window_{1, 1};
    std::vector<Vertex> vertices_;
};

}  // namespace qv::window
