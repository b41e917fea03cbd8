/*
 * Sits between the window's drawing and OpenGL, keeping a copy of the pipeline state so that a
 * setter called with the value already in force returns early. Otherwise it calls the driver,
 * updates the copy and counts a change. This works only while the copy matches the context, so
 * code that sets the same state directly, or deletes a bound object without the matching forget
 * call, makes later setters skip calls that are needed. Draws add to the same counters, which are
 * read and cleared together.
 */
#include "apps/window/gl_state.h"

#include <algorithm>
#include <string_view>

namespace qv::window {

namespace {

void set_cap(GLenum cap, bool on) {
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

}  // namespace

GlState& GlState::get() {
    static GlState state;
    return state;
}

// Call with the new context current, since the renderer's name is read from it. Nothing is sent to
// set state: the members' defaults are taken to be what the context already has. The counters
// restart too.
void GlState::reset() {
    *this = GlState{};
    // Mesa's rasterisers and the browsers' SwiftShader draw every pixel on the CPU.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string_view name = renderer ? renderer : "";
    software_ = name.find("llvmpipe") != name.npos || name.find("softpipe") != name.npos ||
                name.find("SwiftShader") != name.npos;
}

void GlState::bind_framebuffer(GLuint framebuffer) {
    if (framebuffer == framebuffer_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    framebuffer_ = framebuffer;
    changed();
}

void GlState::forget_framebuffer(GLuint framebuffer) {
    // Deleting the bound framebuffer binds the window.
    if (framebuffer == framebuffer_) framebuffer_ = 0;
}

void GlState::use_program(GLuint program) {
    if (program == program_) return;
    glUseProgram(program);
    program_ = program;
    changed();
}

void GlState::bind_vertex_array(GLuint vao) {
    if (vao == vao_) return;
    glBindVertexArray(vao);
    vao_ = vao;
    changed();
}

void GlState::bind_texture(GLuint texture) {
    if (texture == texture_) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    texture_ = texture;
    changed();
}

// Deleting a bound texture makes GL fall back to texture 0, and the driver may hand the same name
// out again. Without this, binding the new texture would look redundant and be skipped.
void GlState::forget_texture(GLuint texture) {
    if (texture == texture_) texture_ = 0;
}

GLuint GlState::new_target_texture(int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    bind_texture(texture);
    // The null pointer allocates storage with undefined contents, so the picture must be cleared
    // or fully drawn before it is shown.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

// The renderbuffer binding is not part of the remembered state, so it is put back to 0 here. The
// caller owns the returned name.
GLuint GlState::new_depth_buffer(int width, int height) {
    GLuint depth = 0;
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return depth;
}

void GlState::blend(bool on) {
    if (on == blend_) return;
    set_cap(GL_BLEND, on);
    blend_ = on;
    changed();
}

void GlState::blend_func(GLenum src_rgb, GLenum dst_rgb, GLenum src_alpha, GLenum dst_alpha) {
    if (src_rgb == blend_src_ && dst_rgb == blend_dst_ && src_alpha == blend_src_a_ &&
        dst_alpha == blend_dst_a_)
        return;
    glBlendFuncSeparate(src_rgb, dst_rgb, src_alpha, dst_alpha);
    blend_src_ = src_rgb;
    blend_dst_ = dst_rgb;
    blend_src_a_ = src_alpha;
    blend_dst_a_ = dst_alpha;
    changed();
}

void GlState::depth_test(bool on) {
    if (on == depth_test_) return;
    set_cap(GL_DEPTH_TEST, on);
    depth_test_ = on;
    changed();
}

// The mask governs clearing as well: with writes off, glClear leaves the depth buffer untouched.
void GlState::depth_write(bool on) {
    if (on == depth_write_) return;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    depth_write_ = on;
    changed();
}

void GlState::depth_func(GLenum func) {
    if (func == depth_func_) return;
    glDepthFunc(func);
    depth_func_ = func;
    changed();
}

void GlState::cull(bool on) {
    if (on == cull_) return;
    set_cap(GL_CULL_FACE, on);
    cull_ = on;
    changed();
}

void GlState::scissor(int x, int y, int width, int height) {
    const int want[4] = {x, y, width, height};
    if (std::equal(want, want + 4, scissor_)) return;
    // The test is switched only when the width crosses zero. Going from width 0 to 100 enables it
    // and sets the box, 100 to 50 only moves the box, and back to 0 disables it without touching
    // the box.
    if ((width > 0) != (scissor_[2] > 0)) set_cap(GL_SCISSOR_TEST, width > 0);
    if (width > 0) glScissor(x, y, width, height);
    std::copy(want, want + 4, scissor_);
    changed();
}

void GlState::front_face(GLenum mode) {
    if (mode == front_face_) return;
    glFrontFace(mode);
    front_face_ = mode;
    changed();
}

void GlState::draw_arrays(GLenum mode, GLint first, GLsizei count) {
    if (count <= 0) return;
    glDrawArrays(mode, first, count);
    ++counts_.draw_calls;
    counts_.vertices += static_cast<std::size_t>(count);
}

void GlState::draw_elements(GLenum mode, GLsizei count, GLenum type, std::size_t offset,
                            GLsizei instances) {
    if (count <= 0 || instances <= 0) return;
    // With an element buffer bound, GL reads this pointer argument as a byte offset into that
    // buffer.
    const void* at = reinterpret_cast<const void*>(offset);
    if (instances == 1)
        glDrawElements(mode, count, type, at);
    else
        glDrawElementsInstanced(mode, count, type, at, instances);
    ++counts_.draw_calls;
    // 36 indices drawn for 10 instances add 360 vertices but a single draw call.
    counts_.vertices += static_cast<std::size_t>(count) * static_cast<std::size_t>(instances);
}

DrawCounts GlState::take_counts() {
    const DrawCounts c = counts_;
    counts_ = {};
    return c;
}

}  // namespace qv::window
