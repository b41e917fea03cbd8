#pragma once

#include <string>
#include <string_view>

#include "apps/window/gl.h"
#include "apps/window/gl_state.h"

namespace qv::window {

// Every shader of the window. The sources are written once, for OpenGL 3.3 core; they also
// compile for OpenGL ES 3 when `header(true)` is put in front instead, which changes only the
// version line and adds the precision qualifiers.
struct ShaderSources {
    static std::string header(bool es);
    // Put in front of both lit stages, after the switches (#define LIGHTS and so on).
    static const char* const lit_common;
    static const char* const lit_vertex;
    static const char* const lit_fragment;
    // The effect and interface vertex stages are put behind this (`quad_vertex`).
    static const char* const quad_vertex_common;
    static std::string quad_vertex(const char* body);
    static const char* const effect_vertex;
    static const char* const effect_fragment;
    static const char* const ui_vertex;
    static const char* const ui_fragment;
    static const char* const ui_flat_fragment;
    static const char* const sky_vertex;
    static const char* const sky_fragment;
};

// A linked program. Compile and link errors are thrown as std::runtime_error with the log.
class ShaderProgram {
public:
    ShaderProgram() = default;
    ShaderProgram(std::string_view name, const char* vertex, const char* fragment);
    ~ShaderProgram();
    ShaderProgram(ShaderProgram&& o) noexcept : id_(o.id_) { o.id_ = 0; }
    ShaderProgram& operator=(ShaderProgram&& o) noexcept;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    GLuint id() const { return id_; }
    void use() const { GlState::get().use_program(id_); }
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }

private:
    GLuint id_ = 0;
};

}  // namespace qv::window
