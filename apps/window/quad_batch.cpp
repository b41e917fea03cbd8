#include "apps/window/quad_batch.h"

#include <cstddef>

#include "apps/window/gl_state.h"

namespace qv::window {

QuadBatch::QuadBatch()
    : program_("ui", ShaderSources::quad_vertex(ShaderSources::ui_vertex).c_str(),
               ShaderSources::ui_fragment),
      stream_(
          sizeof(Vertex),
          {{0, 2, offsetof(Vertex, x)}, {1, 2, offsetof(Vertex, u)}, {2, 4, offsetof(Vertex, r)}}) {
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    GlState::get().bind_texture(white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

QuadBatch::~QuadBatch() {
    GlState::get().forget_texture(white_);
    glDeleteTextures(1, &white_);
}

void QuadBatch::begin(Vec2 window) {
    window_ = window;
    vertices_.clear();
    texture_ = atlas_ && atlas_->current_texture() ? atlas_->current_texture() : white_;
    GlState& gl = GlState::get();
    gl.cull(false);
    gl.depth_test(false);
    gl.blend(true);
    gl.blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void QuadBatch::rect(const UiRect& r, const Color& c) {
    Vec2 white;
    if (atlas_ && atlas_->white_of(texture_, white))
        image(r, texture_, c, white, white);
    else
        image(r, white_, c, {0, 0}, {1, 1});
}

void QuadBatch::image(const UiRect& r, GLuint texture, const Color& c, Vec2 uv0, Vec2 uv1) {
    if (c.a <= 0.001f || r.max.x <= r.min.x || r.max.y <= r.min.y) return;
    if (texture != texture_) {
        flush();
        texture_ = texture;
    }
    const Vertex tl{r.min.x, r.max.y, uv0.x, uv0.y, c.r, c.g, c.b, c.a};
    const Vertex tr{r.max.x, r.max.y, uv1.x, uv0.y, c.r, c.g, c.b, c.a};
    const Vertex br{r.max.x, r.min.y, uv1.x, uv1.y, c.r, c.g, c.b, c.a};
    const Vertex bl{r.min.x, r.min.y, uv0.x, uv1.y, c.r, c.g, c.b, c.a};
    vertices_.insert(vertices_.end(), {tl, bl, br, tl, br, tr});
}

void QuadBatch::outline(const UiRect& r, float w, const Color& c) {
    rect({r.min, {r.max.x, r.min.y + w}}, c);
    rect({{r.min.x, r.max.y - w}, r.max}, c);
    rect({{r.min.x, r.min.y + w}, {r.min.x + w, r.max.y - w}}, c);
    rect({{r.max.x - w, r.min.y + w}, {r.max.x, r.max.y - w}}, c);
}

void QuadBatch::end() {
    flush();
}

void QuadBatch::flush() {
    if (vertices_.empty()) return;
    program_.use();
    glUniform2f(program_.uniform("u_screen"), window_.x, window_.y);
    glUniform1i(program_.uniform("u_tex"), 0);
    GlState& gl = GlState::get();
    gl.bind_texture(texture_);
    stream_.draw(vertices_);
    vertices_.clear();
}

}  // namespace qv::window
