/*
 * Builds GL objects the first time they are asked for and keeps them until the renderer is
 * destroyed, so a GL context must be current from construction to destruction. Shapes and lit
 * programs are cached in maps, whose entries do not move, so references handed out stay valid as
 * more are added. The constructor comes first because each vertex array records the name of an
 * instance buffer: the shared one for plain shapes, the identity one for merged squares. A
 * square's vertex array and buffers are made once and refilled on later uploads, after which its
 * CPU copy is dropped.
 */
#include "apps/window/scene_renderer.h"

// What the world's drawing keeps on the GPU: the buffers it makes and frees; the lit programs,
// one for each set of switches; each shape's mesh at each detail level; and the merged squares
// of static pieces, sent again when a square changes. The frame's gathering and drawing is in
// scene_renderer.cpp.

#include <algorithm>
#include <cstddef>
#include <string>

#include "apps/window/gl_state.h"
#include "apps/window/mesh_builder.h"
#include "engine/core/log.h"
#include "engine/render/meshes.h"

namespace qv::window {

namespace {

// The instance attributes of the bound vertex array: the model matrix's columns, the normal
// matrix's, the colours and the emission, read once an instance from the frame's instance
// buffer. A merged mesh has its colour and glow at its vertices instead.
template <class Instance>
void instance_attributes(GLuint instance_vbo, bool look_at_vertices) {
    // glVertexAttribPointer records whichever buffer is bound here, so this bind ties the
    // attributes below to the instance buffer. It also replaces the caller's binding: the mesh's
    // own attributes must be set up before this call.
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    struct Attribute {
        GLuint location;
        GLint size;
        std::size_t offset;
    };
    // A matrix attribute takes one location a column. The model's four columns are 16 bytes apart
    // (four floats) and the normal matrix's three are 12 apart, so its second column is location 7
    // at offset 12.
    const Attribute attributes[] = {
        {2, 4, offsetof(Instance, model)},          {3, 4, offsetof(Instance, model) + 16},
        {4, 4, offsetof(Instance, model) + 32},     {5, 4, offsetof(Instance, model) + 48},
        {6, 3, offsetof(Instance, normal)},         {7, 3, offsetof(Instance, normal) + 12},
        {8, 3, offsetof(Instance, normal) + 24},    {9, 4, offsetof(Instance, color)},
        {10, 4, offsetof(Instance, pattern)},       {11, 1, offsetof(Instance, emission)}};
    for (const Attribute& a : attributes) {
        // Locations 9 and 11 already point at the merged vertices. Setting them here would
        // redirect them to the single identity instance, whose colour and emission are zero.
        if (look_at_vertices && (a.location == 9 || a.location == 11)) continue;
        glEnableVertexAttribArray(a.location);
        glVertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(a.offset));
        // A divisor of 1 moves the attribute on once an instance; the default of 0 would move it
        // on at each vertex.
        glVertexAttribDivisor(a.location, 1);
    }
}

}  // namespace

SceneRenderer::SceneRenderer()
    : sky_("sky", ShaderSources::sky_vertex, ShaderSources::sky_fragment) {
    glGenVertexArrays(1, &sky_vao_);
    glGenBuffers(1, &instance_vbo_);
    // The one instance every merged square is drawn as: where it stands and how it looks are
    // at its vertices.
    Instance identity{};
    const glm::mat4 model(1.f);
    const glm::mat3 normal(1.f);
    // glm stores a matrix as consecutive columns, so 16 floats (or 9) can be copied from its first
    // element. Colour, pattern and emission keep the zeros of the initialiser.
    std::copy_n(&model[0][0], 16, identity.model);
    std::copy_n(&normal[0][0], 9, identity.normal);
    glGenBuffers(1, &identity_vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, identity_vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof identity, &identity, GL_STATIC_DRAW);
}

SceneRenderer::~SceneRenderer() {
    for (auto& [name, m] : meshes_) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
        glDeleteVertexArrays(1, &m.vao);
    }
    // A square that was never uploaded still has zero names here, which the glDelete calls ignore.
    for (GpuMesh& m : chunk_meshes_) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
        glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteBuffers(1, &instance_vbo_);
    glDeleteBuffers(1, &identity_vbo_);
    glDeleteVertexArrays(1, &sky_vao_);
}

// Finds the program for a set of switches, or builds it and looks up its uniforms. For example, 19
// is 16 + 3: the source then starts with LIGHTS defined as 3 and PATTERN defined.
SceneRenderer::LitProgram& SceneRenderer::program(unsigned switches) {
    auto it = programs_.find(switches);
    if (it != programs_.end()) return it->second;
    std::string defines;
    // With no lights LIGHTS is left undefined rather than defined as 0.
    if (const unsigned lights = switches & kLightCount)
        defines += "#define LIGHTS " + std::to_string(lights) + "\n";
    if (switches & kPattern) defines += "#define PATTERN\n";
    if (switches & kLowQuality) defines += "#define LOW_QUALITY\n";
    // The defines go ahead of the shared source and into both stages, so the two are compiled with
    // the same switches.
    const std::string front = defines + ShaderSources::lit_common;
    const std::string vertex = front + ShaderSources::lit_vertex;
    const std::string fragment = front + ShaderSources::lit_fragment;
    LitProgram& p = programs_
                        .emplace(switches, LitProgram{ShaderProgram("lit", vertex.c_str(),
                                                                    fragment.c_str())})
                        .first->second;
    const ShaderProgram& sp = p.program;
    p.view_proj = sp.uniform("u_view_proj");
    p.sun_dir = sp.uniform("u_sun_dir");
    p.sun_color = sp.uniform("u_sun_color");
    p.sky_ambient = sp.uniform("u_sky_ambient");
    p.ground_ambient = sp.uniform("u_ground_ambient");
    p.camera_pos = sp.uniform("u_camera_pos");
    p.fog_color = sp.uniform("u_fog_color");
    p.fog_exp2 = sp.uniform("u_fog_exp2");
    p.two_sided = sp.uniform("u_two_sided");
    for (int i = 0; i < kMaxLights; ++i) {
        // Takes the name by value, so the index is appended to a copy: "u_light_pos" with i = 3
        // becomes "u_light_pos[3]".
        auto at = [&](std::string name) {
            name.append(1, '[').append(std::to_string(i)).append(1, ']');
            return sp.uniform(name.c_str());
        };
        p.light_pos[i] = at("u_light_pos");
        p.light_color[i] = at("u_light_color");
        p.light_dir[i] = at("u_light_dir");
        p.light_inv_range[i] = at("u_light_inv_range");
        p.light_cos[i] = at("u_light_cos");
    }
    return p;
}

const SceneRenderer::GpuMesh& SceneRenderer::mesh(const std::string& requested, int level) {
    const std::string name = is_mesh_name(requested) ? requested : "box";
    // The insert succeeds only the first time a name is seen, so an unknown name asked for again
    // adds no further log line.
    if (name != requested && reported_.insert(requested).second)
        if (log_)
            log_->info("window: no mesh named '" + requested + "'; drawing a box");
    // Clamped before the lookup so that levels out of range share the nearest real one's entry:
    // with three levels, a request for 5 finds level 2.
    level = std::clamp(level, 0, MeshBuilder::levels(name) - 1);
    auto it = meshes_.find({name, level});
    if (it != meshes_.end()) return it->second;
    const Mesh built = MeshBuilder::build(name, level);
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ebo);
    // The vertex array has to be bound before the element buffer and the attributes, since both
    // are recorded in it.
    GlState::get().bind_vertex_array(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(built.vertices.size() * sizeof(MeshVertex)),
                 built.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    // Indices are 16 bits wide, so a mesh can address at most 65536 vertices, and draws must name
    // the matching index type.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(built.indices.size() * sizeof(std::uint16_t)),
                 built.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    // Comes after the shape's own attributes because it leaves the instance buffer bound in place
    // of the vertex buffer.
    instance_attributes<Instance>(instance_vbo_, false);
    // Unbound so that a later element buffer bind cannot change what this vertex array recorded.
    GlState::get().bind_vertex_array(0);
    m.count = static_cast<GLsizei>(built.indices.size());
    m.solid = built.solid;
    m.radius = built.radius;
    m.half_extent = built.half_extent;
    // GpuMesh holds plain GL names and frees nothing itself, so copying it into the map is
    // harmless; the renderer's destructor deletes them.
    return meshes_.emplace(std::make_pair(name, level), m).first->second;
}

// Sends one square's merged geometry to the GPU and notes which version was sent. The index must
// already be valid in the chunk list, chunk_meshes_ and chunk_versions_, as nothing is resized
// here.
void SceneRenderer::upload_chunk(std::size_t index) {
    StaticChunks::Chunk& chunk = statics_.chunks()[index];
    GpuMesh& m = chunk_meshes_[index];
    chunk_versions_[index] = chunk.version;
    // A zero vertex array means the square has not been uploaded before. The layout is set only
    // then, because later uploads refill the same buffers and leave the recorded attributes valid.
    if (!m.vao) {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ebo);
        GlState::get().bind_vertex_array(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        struct Attribute {
            GLuint location;
            GLint size;
            std::size_t offset;
        };
        // These locations are read at each vertex, as no divisor is set. Colour and emission use 9
        // and 11, the locations that plain shapes fill once an instance, so the same vertex inputs
        // serve both kinds of mesh.
        const Attribute attributes[] = {{0, 3, offsetof(MergedVertex, position)},
                                        {1, 3, offsetof(MergedVertex, normal)},
                                        {9, 4, offsetof(MergedVertex, color)},
                                        {11, 1, offsetof(MergedVertex, emission)}};
        for (const Attribute& a : attributes) {
            glEnableVertexAttribArray(a.location);
            glVertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, sizeof(MergedVertex),
                                  reinterpret_cast<void*>(a.offset));
        }
        // Supplies the model and normal matrices and the pattern, locations 2 to 8 and 10, from
        // the identity instance.
        instance_attributes<Instance>(identity_vbo_, true);
        m.merged = true;
    } else {
        // Binding the vertex array also brings back its element buffer, which is what the index
        // upload below writes to.
        GlState::get().bind_vertex_array(m.vao);
    }
    const MergedMesh& merged = chunk.mesh;
    // Needed on both paths: the array buffer binding is not part of the vertex array, and after a
    // first-time setup identity_vbo_ is still bound, so the upload would overwrite the identity
    // instance.
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(merged.vertices.size() * sizeof(MergedVertex)),
                 merged.vertices.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(merged.indices.size() * sizeof(std::uint16_t)),
                 merged.indices.data(), GL_STATIC_DRAW);
    GlState::get().bind_vertex_array(0);
    // Count and radius are taken before the mesh is cleared, since `merged` refers to that same
    // mesh. A square left with no pieces gets a count of 0.
    m.count = static_cast<GLsizei>(merged.indices.size());
    m.radius = merged.radius;
    // Drawn from now on from the driver's copy.
    chunk.mesh = {};
}

}  // namespace qv::window
