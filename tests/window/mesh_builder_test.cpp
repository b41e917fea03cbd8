#include "apps/window/mesh_builder.h"

#include "engine/render/meshes.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace qv::window {
namespace {

bool same_shape(const Mesh& a, const Mesh& b) {
    if (a.vertices.size() != b.vertices.size() || a.indices != b.indices) return false;
    for (std::size_t i = 0; i < a.vertices.size(); ++i)
        if (a.vertices[i].position != b.vertices[i].position) return false;
    return true;
}

// Back faces are culled, so every triangle must be wound the same way round its normals, and a
// solid must enclose its volume from outside. Every shape the engine lists is built as itself,
// not as the box an unknown name falls back to.
TEST(MeshBuilder, EveryShapeIsIndexedAndWoundOutward) {
    const Mesh box = MeshBuilder::build("box");
    for (const MeshShape& shape : mesh_shapes()) {
        const std::string name(shape.name);
        if (name != "box") {
            EXPECT_FALSE(same_shape(MeshBuilder::build(name), box)) << name;
        }
        for (int level = 0; level < MeshBuilder::levels(name); ++level) {
            const Mesh m = MeshBuilder::build(name, level);
            SCOPED_TRACE(name + " level " + std::to_string(level));
            ASSERT_FALSE(m.indices.empty());
            ASSERT_EQ(m.indices.size() % 3, 0u);
            EXPECT_LT(m.vertices.size(), m.indices.size());  // shared vertices are shared
            float volume = 0;
            for (std::size_t i = 0; i < m.indices.size(); i += 3) {
                ASSERT_LT(m.indices[i + 2], m.vertices.size());
                const MeshVertex& a = m.vertices[m.indices[i]];
                const MeshVertex& b = m.vertices[m.indices[i + 1]];
                const MeshVertex& c = m.vertices[m.indices[i + 2]];
                const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
                ASSERT_GT(glm::length(face), 1e-7f) << "a triangle without area at " << i;
                EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0) << "triangle " << i;
                volume += glm::dot(a.position, glm::cross(b.position, c.position)) / 6;
            }
            if (m.solid) {
                EXPECT_GT(volume, 0.01f);
            }
            for (const auto& v : m.vertices) EXPECT_LE(glm::length(v.position), m.radius + 1e-5f);
        }
    }
    EXPECT_NEAR(MeshBuilder::build("box").radius, 0.866f, 1e-3f);
    EXPECT_FALSE(MeshBuilder::build("plane").solid);
}

TEST(MeshBuilder, RoundShapesSmallOnTheScreenAreCoarser) {
    for (const char* name : {"sphere", "cylinder", "coin", "wheel"}) {
        SCOPED_TRACE(name);
        const int last_level = MeshBuilder::levels(name) - 1;
        ASSERT_GT(last_level, 0);
        const std::size_t full = MeshBuilder::build(name, 0).indices.size();
        const std::size_t coarse = MeshBuilder::build(name, last_level).indices.size();
        EXPECT_LT(coarse * 2, full);
        EXPECT_EQ(MeshBuilder::level_for(name, 300), 0);
        EXPECT_EQ(MeshBuilder::level_for(name, 1), last_level);
        // A level is coarser the smaller the shape is.
        int last = 0;
        for (float r = 300; r > 1; r *= 0.8f) {
            const int l = MeshBuilder::level_for(name, r);
            EXPECT_GE(l, last) << r;
            last = l;
        }
    }
    EXPECT_EQ(MeshBuilder::level_for("box", 3), 0);
    // The outline lies across the axis a round shape turns about: a tall thin post is thin.
    const glm::mat3 post(glm::scale(glm::mat4(1.f), Vec3{0.2f, 6, 0.2f}));
    EXPECT_NEAR(MeshBuilder::round_radius("cylinder", post), 0.1f, 1e-6f);
    const glm::mat3 tyre(glm::scale(glm::mat4(1.f), Vec3{0.3f, 0.7f, 0.7f}));
    EXPECT_NEAR(MeshBuilder::round_radius("wheel", tyre), 0.35f, 1e-6f);
    EXPECT_EQ(MeshBuilder::round_radius("box", tyre), 0);
}

}  // namespace
}  // namespace qv::window
