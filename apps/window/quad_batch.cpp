/*
 * Collects coloured and textured quads on the CPU and sends them to GL in as few draws as their
 * order allows. begin() empties the lists and sets the blend state, rect() and image() append six
 * vertices a quad, and flush() draws the flat list and then the pictures. A frame must end with
 * end(), or the quads still waiting are dropped by the next begin().
 */
#include "apps/window/quad_batch.h"

#include <algorithm>
#include <cstddef>

#include "apps/window/gl_state.h"

namespace qv::window {

QuadBatch::QuadBatch()
    : program_("ui", ShaderSources::quad_vertex(ShaderSources::ui_vertex).c_str(),
               ShaderSources::ui_fragment),
      flat_program_("ui flat", ShaderSources::quad_vertex(ShaderSources::ui_vertex).c_str(),
                    ShaderSources::ui_flat_fragment),
      stream_(
          sizeof(Vertex),
          {{0, 2, offsetof(Vertex, x)}, {1, 2, offsetof(Vertex, u)}, {2, 4, offsetof(Vertex, r)}}) {
}

void QuadBatch::begin(Vec2 window) {
    window_ = window;
    flat_.clear();
    pictures_.clear();
    picture_rects_.clear();
    texture_ = 0;
    GlState& gl = GlState::get();
    gl.cull(false);
    gl.depth_test(false);
    gl.blend(true);
    // Alpha has its own factors: with GL_SRC_ALPHA there too, the source's alpha would be
    // multiplied by itself.
    gl.blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

namespace {
// An empty, inverted or all but transparent rectangle is dropped before it can force a flush.
bool shows(const UiRect& r, const Color& c) {
    return c.a > 0.001f && r.max.x > r.min.x && r.max.y > r.min.y;
}

// Whether two rectangles may share a pixel: a pixel's margin either way, to be sure.
bool touch(const UiRect& a, const UiRect& b) {
    return a.min.x < b.max.x + 1 && b.min.x < a.max.x + 1 && a.min.y < b.max.y + 1 &&
           b.min.y < a.max.y + 1;
}
}  // namespace

void QuadBatch::rect(const UiRect& r, const Color& c) {
    if (!shows(r, c)) return;
    // The flat quads waiting are drawn before the pictures waiting, so one that would cover a
    // picture given before it must wait for that picture to be drawn.
    if (std::any_of(picture_rects_.begin(), picture_rects_.end(),
                    [&](const UiRect& p) { return touch(p, r); }))
        flush();
    put(flat_, r, c, {0, 0}, {0, 0});
}

void QuadBatch::image(const UiRect& r, GLuint texture, const Color& c, Vec2 uv0, Vec2 uv1) {
    if (!shows(r, c)) return;
    if (texture != texture_) {
        flush();
        // One texture serves the whole waiting list, so it changes only after flush() has drawn
        // the old pictures.
        texture_ = texture;
    }
    put(pictures_, r, c, uv0, uv1);
    picture_rects_.push_back(r);
}

void QuadBatch::put(std::vector<Vertex>& out, const UiRect& r, const Color& c, Vec2 uv0, Vec2 uv1) {
    // y runs up the window but uv0 belongs to the top, so the top corners pair max.y with uv0.y.
    const Vertex tl{r.min.x, r.max.y, uv0.x, uv0.y, c.r, c.g, c.b, c.a};
    const Vertex tr{r.max.x, r.max.y, uv1.x, uv0.y, c.r, c.g, c.b, c.a};
    const Vertex br{r.max.x, r.min.y, uv1.x, uv1.y, c.r, c.g, c.b, c.a};
    const Vertex bl{r.min.x, r.min.y, uv0.x, uv1.y, c.r, c.g, c.b, c.a};
    out.insert(out.end(), {tl, bl, br, tl, br, tr});
}

void QuadBatch::outline(const UiRect& r, float w, const Color& c) {
    rect({r.min, {r.max.x, r.min.y + w}}, c);
    rect({{r.min.x, r.max.y - w}, r.max}, c);
    // The sides stop short of the top and bottom strips, so a translucent colour is not blended
    // twice in the corners: with w = 2 on a height of 10 they run from 2 to 8.
    rect({{r.min.x, r.min.y + w}, {r.min.x + w, r.max.y - w}}, c);
    rect({{r.max.x - w, r.min.y + w}, {r.max.x, r.max.y - w}}, c);
}

void QuadBatch::end() {
    flush();
}

void QuadBatch::flush() {
    if (!flat_.empty()) {
        flat_program_.use();
        glUniform2f(flat_program_.uniform("u_screen"), window_.x, window_.y);
        stream_.draw(flat_);
        flat_.clear();
    }
    if (!pictures_.empty()) {
        program_.use();
        glUniform2f(program_.uniform("u_screen"), window_.x, window_.y);
        glUniform1i(program_.uniform("u_tex"), 0);
        GlState::get().bind_texture(texture_);
        stream_.draw(pictures_);
        pictures_.clear();
    }
    picture_rects_.clear();
}

}  // namespace qv::window
