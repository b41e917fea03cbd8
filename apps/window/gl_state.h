#pragma once

#include <cstddef>

#include "apps/window/gl.h"

namespace qv::window {

// What a frame asked of the driver, for the frame report.
struct DrawCounts {
    std::size_t draw_calls = 0;
    std::size_t vertices = 0;       // vertices fed to the vertex stage, every instance counted
    std::size_t state_changes = 0;  // framebuffer, program, vertex array, texture, blend, depth
                                    // and cull changes
};

// The pipeline state the window's drawing sets, remembered so a change that changes nothing is
// not sent to the driver, and counted with the draw calls. There is one GL context, so one of
// these: every program, vertex array and texture bind, enable and draw of the window goes
// through it (buffer binds and uniforms do not: they belong to the bound objects).
class GlState {
public:
    static GlState& get();
    // A new context starts from OpenGL's defaults, which is what this remembers after a reset.
    void reset();
    // The context draws on the CPU (a software rasteriser), where every pass over the pixels
    // costs in proportion to them.
    bool software() const { return software_; }

    // GL_FRAMEBUFFER, for drawing and reading; 0 is the window.
    void bind_framebuffer(GLuint framebuffer);
    void forget_framebuffer(GLuint framebuffer);
    void use_program(GLuint program);
    void bind_vertex_array(GLuint vao);
    void bind_texture(GLuint texture);  // unit 0, the only one the window uses
    // The texture is gone: a later texture with the same name must be bound again.
    void forget_texture(GLuint texture);
    // A picture to draw into and show: RGBA, filtered, clamped at its edges; left bound.
    GLuint new_target_texture(int width, int height);
    // The depth buffer a picture drawn into needs.
    static GLuint new_depth_buffer(int width, int height);
    void blend(bool on);
    void blend_func(GLenum src_rgb, GLenum dst_rgb, GLenum src_alpha, GLenum dst_alpha);
    void blend_func(GLenum src, GLenum dst) { blend_func(src, dst, src, dst); }
    void depth_test(bool on);
    void depth_write(bool on);
    void depth_func(GLenum func);
    void cull(bool on);
    void front_face(GLenum mode);
    // Drawing (and clearing) kept within x, y, width, height of the bound framebuffer; off
    // with a width of 0.
    void scissor(int x, int y, int width, int height);

    void draw_arrays(GLenum mode, GLint first, GLsizei count);
    void draw_elements(GLenum mode, GLsizei count, GLenum type, std::size_t offset,
                       GLsizei instances = 1);

    // The counts since the last call.
    DrawCounts take_counts();

private:
    void changed() { ++counts_.state_changes; }

    GLuint framebuffer_ = 0, program_ = 0, vao_ = 0, texture_ = 0;
    bool blend_ = false, depth_test_ = false, depth_write_ = true, cull_ = false;
    bool software_ = false;
    int scissor_[4] = {0, 0, 0, 0};
    GLenum blend_src_ = GL_ONE, blend_dst_ = GL_ZERO, blend_src_a_ = GL_ONE, blend_dst_a_ = GL_ZERO;
    GLenum depth_func_ = GL_LESS, front_face_ = GL_CCW;
    DrawCounts counts_;
};

}  // namespace qv::window
