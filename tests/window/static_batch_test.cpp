#include "apps/window/static_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/rigid_body.h"
#include "engine/render/render.h"
#include "engine/scene/object.h"

namespace qv::window {
namespace {

using Triangle = std::array<float, 9>;

// A triangle's corners in world space, started at its least corner so that the same triangle
// wound the same way reads the same, whichever corner a mesh lists first.
Triangle canonical(Vec3 a, Vec3 b, Vec3 c) {
    auto key = [](Vec3 v) {
        return std::array<float, 3>{std::round(v.x * 1e4f), std::round(v.y * 1e4f),
                                    std::round(v.z * 1e4f)};
    };
    std::array<std::array<float, 3>, 3> k{key(a), key(b), key(c)};
    const auto first = std::min_element(k.begin(), k.end()) - k.begin();
    std::rotate(k.begin(), k.begin() + first, k.end());
    return {k[0][0], k[0][1], k[0][2], k[1][0], k[1][1], k[1][2], k[2][0], k[2][1], k[2][2]};
}

std::vector<Triangle> drawn_apart(const Mesh& shape, const glm::mat4& model) {
    const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
    std::vector<Triangle> out;
    for (std::size_t i = 0; i < shape.indices.size(); i += 3) {
        Vec3 p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = Vec3(model * Vec4(shape.vertices[shape.indices[i + k]].position, 1.f));
        // A mirrored model turns the winding round; the renderer culls the other side then.
        out.push_back(mirrored ? canonical(p[0], p[2], p[1]) : canonical(p[0], p[1], p[2]));
    }
    return out;
}

std::vector<Triangle> merged(const MergedMesh& m) {
    std::vector<Triangle> out;
    for (std::size_t i = 0; i < m.indices.size(); i += 3)
        out.push_back(canonical(m.vertices[m.indices[i]].position,
                                m.vertices[m.indices[i + 1]].position,
                                m.vertices[m.indices[i + 2]].position));
    return out;
}

glm::mat4 placed(Vec3 at, Vec3 size, float turn_degrees = 0) {
    return glm::scale(glm::rotate(glm::translate(glm::mat4(1.f), at), glm::radians(turn_degrees),
                                  Vec3{0, 1, 0}),
                      size);
}

// Two pieces merged draw the very triangles they draw apart, wound the same way, with their
// own colours: a turned box and a mirrored ramp, apart from each other.
TEST(StaticBatch, TwoPiecesMergedAreTheTwoDrawnApart) {
    const Mesh box = MeshBuilder::build("box"), ramp = MeshBuilder::build("ramp");
    const glm::mat4 a = placed({3, 0.5f, -2}, {2, 1, 4}, 30);
    const glm::mat4 b = placed({-6, 1, 5}, {-3, 2, 3});
    const StaticPiece pieces[] = {{&box, a, {1, 0, 0, 1}, 0, true},
                                  {&ramp, b, {0, 0, 1, 1}, 0.5f, false}};
    const MergedMesh m = merge_pieces(pieces);

    std::vector<Triangle> apart = drawn_apart(box, a), other = drawn_apart(ramp, b);
    apart.insert(apart.end(), other.begin(), other.end());
    std::vector<Triangle> together = merged(m);
    std::sort(apart.begin(), apart.end());
    std::sort(together.begin(), together.end());
    EXPECT_EQ(together, apart);

    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const MergedVertex& v = m.vertices[m.indices[i]];
        const Vec3 face = glm::cross(m.vertices[m.indices[i + 1]].position - v.position,
                                     m.vertices[m.indices[i + 2]].position - v.position);
        EXPECT_GT(glm::dot(face, v.normal), 0) << "triangle " << i / 3 << " faces its normal";
    }
    const auto red = std::count_if(m.vertices.begin(), m.vertices.end(),
                                   [](const MergedVertex& v) { return v.color.r == 1; });
    EXPECT_EQ(static_cast<std::size_t>(red), box.vertices.size());
    for (const MergedVertex& v : m.vertices)
        EXPECT_LE(glm::length(v.position - m.centre), m.radius + 1e-4f);
}

// A triangle is left out only where the boxes around it hide it from every side.
TEST(StaticBatch, LeavesOutOnlyWhatBoxesHide) {
    const Mesh box = MeshBuilder::build("box");
    struct Case {
        const char* what;
        glm::mat4 first, second;
        std::size_t triangles;  // of the two boxes' 24
    };
    const Case cases[] = {
        {"apart", placed({0, 0, 0}, {1, 1, 1}), placed({3, 0, 0}, {1, 1, 1}), 24},
        // the block's top under a wider roof, the roof's underside showing round it
        {"roof on a block", placed({0, 4, 0}, {8, 8, 8}), placed({0, 8.2f, 0}, {8.4f, 0.4f, 8.4f}),
         22},
        // two equal faces pressed together: neither shows
        {"face to face", placed({0, 0, 0}, {1, 1, 1}), placed({1, 0, 0}, {1, 1, 1}), 20},
        {"one inside the other", placed({0, 0, 0}, {4, 4, 4}), placed({0.5f, 0, 0}, {1, 1, 1}), 12},
        // a pane set into a wall shows its front and the rims that stand out
        {"pane in a wall", placed({0, 4, 0}, {8, 8, 8}), placed({0, 4.5f, -4.02f}, {6, 4.5f, 0.05f}),
         22},
        // a box in a corner of a bigger one: its faces in the bigger one's faces, looking the
        // same way, stay (which one shows is the content's); the two inside go
        {"in a corner", placed({0, 0, 0}, {2, 1, 2}), placed({0.5f, 0, 0.5f}, {1, 1, 1}), 20},
        {"overlapping, turned", placed({0, 0, 0}, {2, 2, 2}), placed({1.5f, 0, 0}, {2, 2, 2}, 45),
         24},
    };
    for (const Case& c : cases) {
        const StaticPiece pieces[] = {{&box, c.first, {1, 1, 1, 1}, 0, true},
                                      {&box, c.second, {1, 1, 1, 1}, 0, true}};
        EXPECT_EQ(merge_pieces(pieces).indices.size() / 3, c.triangles) << c.what;
    }
}

// The drawing walk of one frame, as the renderer hands the pieces over (these objects are in
// no scene, so what is shown is what is active itself).
std::vector<const MeshRenderer*> hand_over(StaticChunks& chunks, Object& root) {
    std::vector<const MeshRenderer*> alone;
    std::function<void(Object&, bool)> walk = [&](Object& o, bool parent) {
        if (!o.active_self()) return;
        const bool settled = StaticChunks::settled(o, parent);
        for (auto& c : o.components())
            if (auto* mr = dynamic_cast<MeshRenderer*>(c.get()))
                if (!chunks.offer(*mr, o.transform().world_matrix(), settled)) alone.push_back(mr);
        for (auto& child : o.children()) walk(*child, settled);
    };
    chunks.begin_frame();
    walk(root, true);
    chunks.end_frame();
    return alone;
}

std::size_t merged_pieces(const StaticChunks& chunks) {
    std::size_t n = 0;
    for (const auto& c : chunks.chunks()) n += c.members.size();
    return n;
}

// A town of boxes is merged as it comes up. A car (a body the physics moves) is never merged,
// nor anything on it; a piece that moves leaves its square at once, is drawn where it now is,
// and stays out; a hidden one leaves it too.
TEST(StaticBatch, WhatMovesIsNeverMerged) {
    auto root = std::make_shared<Object>("Level");
    std::vector<MeshRenderer*> town;
    for (int i = 0; i < 20; ++i) {
        auto house = std::make_shared<Object>("House" + std::to_string(i));
        house->transform().set_local_position({i * 5.f, 1, 0});
        town.push_back(&house->add_component<MeshRenderer>());
        root->add_child(house);
    }
    auto car = std::make_shared<Object>("Car");
    car->add_component<RigidBody>();
    auto& body = car->add_component<MeshRenderer>();
    auto wheel = std::make_shared<Object>("Wheel");
    auto& tyre = wheel->add_component<MeshRenderer>();
    car->add_child(wheel);
    root->add_child(car);

    StaticChunks chunks;
    std::vector<const MeshRenderer*> alone = hand_over(chunks, *root);
    EXPECT_EQ(alone, (std::vector<const MeshRenderer*>{&body, &tyre}));
    EXPECT_EQ(merged_pieces(chunks), 20u);
    EXPECT_TRUE(chunks.loose().empty());

    car->transform().set_local_position({0, 0, 10});
    town[3]->object().transform().set_local_position({15, 1, 7});
    alone = hand_over(chunks, *root);
    EXPECT_EQ(alone, (std::vector<const MeshRenderer*>{town[3], &body, &tyre}));
    EXPECT_FALSE(chunks.merged(*town[3]));
    EXPECT_EQ(merged_pieces(chunks), 19u);

    // Still again, it stays on its own; the merged ones keep their squares.
    alone = hand_over(chunks, *root);
    EXPECT_EQ(alone.front(), town[3]);
    town[7]->object().set_active(false);
    hand_over(chunks, *root);
    EXPECT_FALSE(chunks.merged(*town[7]));
    EXPECT_EQ(merged_pieces(chunks), 18u);
    for (const auto& c : chunks.chunks())
        for (const auto& m : c.members)
            EXPECT_EQ(m.piece.model, m.renderer->object().transform().world_matrix());
}

}  // namespace
}  // namespace qv::window
