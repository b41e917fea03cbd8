/*
 * Keeps a vertex array and its buffer together, sets up the attribute layout once, and for each
 * draw refills the buffer and issues the triangles.
 */
#include "apps/window/vertex_stream.h"

#include <cassert>

#include "apps/window/gl_state.h"

namespace qv::window {

VertexStream::VertexStream(std::size_t vertex_size,
                           std::initializer_list<VertexAttribute> attributes)
    : vertex_size_(vertex_size) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    GlState::get().bind_vertex_array(vao_);
    // glVertexAttribPointer ties each attribute to the buffer bound at that moment, so this has to
    // precede the loop.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto stride = static_cast<GLsizei>(vertex_size);
    for (const VertexAttribute& a : attributes) {
        glEnableVertexAttribArray(a.location);
        glVertexAttribPointer(a.location, a.floats, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(a.offset));
    }
    GlState::get().bind_vertex_array(0);
}

VertexStream::~VertexStream() {
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
}

void VertexStream::draw(const void* data, std::size_t count, std::size_t vertex_size) {
    // Vertices of another size would be read askew through the attributes.
    assert(vertex_size == vertex_size_ && "VertexStream::draw: not the layout's vertex type");
    if (count == 0) return;
    GlState& gl = GlState::get();
    gl.bind_vertex_array(vao_);
    // The array buffer binding is not part of the vertex array, so binding `vao_` does not bring
    // it back for the upload.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Gives the buffer new storage each time, so the size may change from draw to draw.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * vertex_size), data,
                 GL_STREAM_DRAW);
    gl.draw_arrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
}

}  // namespace qv::window
