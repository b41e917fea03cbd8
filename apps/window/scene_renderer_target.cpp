/*
 * Turns a setting into a render scale and keeps the offscreen framebuffer that a scaled world is
 * drawn into. for_frame yields the share for a frame, fixed or worked out, and target_size turns
 * it into whole pixels. A scaled frame runs begin, the world's drawing, then present; a full-size
 * one calls draw_to_window, which frees the picture. A framebuffer_ of 0 marks that no picture is
 * held.
 */
#include "apps/window/scene_renderer_target.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>

#include "apps/window/gl_state.h"

namespace qv::window {

namespace {

std::string wants(std::string_view got) {
    return "wants a share of the window from 0.5 to 1, or auto, not '" + std::string(got) + "'";
}

// The world's picture over the whole window, with one triangle, filtered as it is scaled.
const char* const kPresentVertex = R"(
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kPresentFragment = R"(
in vec2 v_uv;
out vec4 frag;
uniform sampler2D u_picture;
void main() {
    frag = vec4(texture(u_picture, v_uv).rgb, 1.0);
}
)";

// NaN needs the isfinite test: it compares false with both bounds and would pass the range check.
// The bounds themselves are allowed.
std::optional<RenderScale> fixed_at(double v) {
    if (!std::isfinite(v) || v < RenderScale::kMin || v > RenderScale::kMax) return std::nullopt;
    return RenderScale{static_cast<float>(v)};
}

}  // namespace

std::optional<RenderScale> RenderScale::parse(std::string_view text, std::string& err) {
    if (text == "auto") return RenderScale{};
    double v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    std::optional<RenderScale> s;
    // The whole text must be the number: "0.75x" stops before the x, so p falls short of end and s
    // stays empty.
    if (ec == std::errc() && p == end) s = fixed_at(v);
    if (!s) err = wants(text);
    return s;
}

std::optional<RenderScale> RenderScale::from_json(const nlohmann::json& value, std::string& err) {
    // A quoted number such as "0.75" is therefore accepted as well as a bare one.
    if (value.is_string()) return parse(value.get<std::string>(), err);
    std::optional<RenderScale> s;
    if (value.is_number()) s = fixed_at(value.get<double>());
    if (!s) err = wants(value.dump());
    return s;
}

float RenderScale::for_frame(Vec2 frame, int quality_level) const {
    if (fixed) return std::clamp(*fixed, kMin, kMax);
    const float pixels = frame.x * frame.y;
    if (pixels <= 0) return kMax;
    const float share = quality_level <= 0 ? 0.5f : quality_level == 1 ? 0.75f : 1.f;
    // The scale applies to both axes, so pixels go with its square, hence the root. At 1920 x 1080
    // level 2 gives sqrt(921600 / 2073600) = 0.667, a 1280 x 720 picture; level 0 gives 0.471,
    // raised to 0.5.
    return std::clamp(std::sqrt(kPixelBudget * share / pixels), kMin, kMax);
}

Vec2 RenderScale::target_size(Vec2 frame, float scale) {
    return {std::max(1.f, std::round(frame.x * scale)), std::max(1.f, std::round(frame.y * scale))};
}

SceneTarget::SceneTarget() : program_("present", kPresentVertex, kPresentFragment) {
    glGenVertexArrays(1, &vao_);
}

SceneTarget::~SceneTarget() {
    release();
    glDeleteVertexArrays(1, &vao_);
}

void SceneTarget::draw_to_window(Vec2 window) {
    release();
    GlState::get().bind_framebuffer(0);
    glViewport(0, 0, static_cast<GLsizei>(window.x), static_cast<GLsizei>(window.y));
}

void SceneTarget::release() {
    if (!framebuffer_) return;
    // GlState is told before the deletion, because OpenGL may hand the same number to a later
    // object.
    GlState::get().forget_framebuffer(framebuffer_);
    glDeleteFramebuffers(1, &framebuffer_);
    GlState::get().forget_texture(colour_);
    glDeleteTextures(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
    framebuffer_ = colour_ = depth_ = 0;
    width_ = height_ = 0;
}

void SceneTarget::begin(Vec2 size) {
    const int w = std::max(1, static_cast<int>(size.x)), h = std::max(1, static_cast<int>(size.y));
    GlState& gl = GlState::get();
    if (!framebuffer_ || w != width_ || h != height_) {
        release();
        width_ = w;
        height_ = h;
        glGenFramebuffers(1, &framebuffer_);
        colour_ = gl.new_target_texture(w, h);
        depth_ = GlState::new_depth_buffer(w, h);
        gl.bind_framebuffer(framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        // Both formats must be drawable into on every OpenGL 3.3 and ES 3.0 driver.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            std::cerr << "quorvane: error: the driver cannot draw the world into a " << w << "x"
                      << h << " picture\n";
    }
    // Needed also when the picture is kept from an earlier frame and the block above is skipped.
    gl.bind_framebuffer(framebuffer_);
    glViewport(0, 0, w, h);
}

void SceneTarget::present(Vec2 window) {
    GlState& gl = GlState::get();
    // The depth is not needed past here, nor the window's old picture that this one covers: a
    // tiled GPU then neither writes the one out nor reads the other back.
    const GLenum depth = GL_DEPTH_ATTACHMENT, window_colour = GL_COLOR;
    // Acts on the bound framebuffer, so the target must still be bound on entry and the switch to
    // 0 comes after.
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depth);
    gl.bind_framebuffer(0);
    glViewport(0, 0, static_cast<GLsizei>(window.x), static_cast<GLsizei>(window.y));
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &window_colour);
    gl.depth_test(false);
    gl.blend(false);
    gl.cull(false);
    program_.use();
    glUniform1i(program_.uniform("u_picture"), 0);
    gl.bind_texture(colour_);
    gl.bind_vertex_array(vao_);
    // No vertex buffer is read: the shader turns vertex ids 0, 1 and 2 into the corners (-1,-1),
    // (3,-1) and (-1,3), a triangle that covers the window.
    gl.draw_arrays(GL_TRIANGLES, 0, 3);
}

}  // namespace qv::window
