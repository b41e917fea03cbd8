#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "apps/window/gl.h"

namespace qv::window {

// One attribute of an interleaved vertex of floats: its location in the vertex stage, how many
// floats it has and where in the vertex they start.
struct VertexAttribute {
    GLuint location;
    GLint floats;
    std::size_t offset;
};

// A vertex array over one buffer of interleaved float vertices that is filled again for every
// draw: the way the effect quads and the interface quads reach the driver. Both lay their
// vertices out as position, texture coordinate, colour (and the effects a shape), which is what
// `ShaderSources::quad_vertex_common` reads.
class VertexStream {
public:
    VertexStream(std::size_t vertex_size, std::initializer_list<VertexAttribute> attributes);
    ~VertexStream();
    VertexStream(const VertexStream&) = delete;
    VertexStream& operator=(const VertexStream&) = delete;

    // Binds the array, fills the buffer with `vertices` and draws them as triangles. They are
    // of the type the attributes were laid out for.
    template <class Vertex>
    void draw(const std::vector<Vertex>& vertices) {
        draw(vertices.data(), vertices.size(), sizeof(Vertex));
    }

private:
    void draw(const void* data, std::size_t count, std::size_t vertex_size);

    GLuint vao_ = 0, vbo_ = 0;
    [[maybe_unused]] std::size_t vertex_size_;  // read by the assert only
};

}  // namespace qv::window
