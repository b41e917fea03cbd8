/*
 * Tests that a child's world-space answers stay right after something above it changes. A
 * reference matrix is rebuilt from local values by climbing the parent links, and the transform's
 * matrix, position, direction and inverse are compared with it. One test runs a chain of moves and
 * reparentings on a single hierarchy; the other destroys a parent while its child lives on.
 */
#include <gtest/gtest.h>

#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/scene/runtime_options.h"
#include "tests/engine/engine_test_support.h"

namespace qv {
namespace {

// World matrices are kept until the object or a parent moves. Each case asks the world values
// first (so they are held), changes something above, and holds the answer against one worked
// out from the local values alone.
glm::mat4 from_locals(const Object& o) {
    glm::mat4 m(1.f);
    for (const Object* at = &o; at; at = at->parent()) {
        const Transform& t = at->transform();
        // Climbing from child to root, each ancestor must multiply on the left, so its scale, then
        // rotation, then translation apply after everything below it.
        m = glm::translate(glm::mat4(1.f), t.local_position()) *
            glm::mat4_cast(t.local_rotation()) * glm::scale(glm::mat4(1.f), t.local_scale()) * m;
    }
    return m;
}

void expect_near(const glm::mat4& a, const glm::mat4& b, const std::string& what) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], 1e-4f) << what;
}

TEST(TransformCache, AChildFollowsEveryMoveAboveIt) {
    // Declared before the runtime so that it is destroyed after it.
    engine_test::TempDir data;
    Runtime rt{{.data_dir = data.path()}};
    Object& grand = rt.create_object("Grand");
    Object& parent = rt.create_object("Parent", &grand);
    Object& child = rt.create_object("Child", &parent);
    Object& other = rt.create_object("Other");
    child.transform().set_local_position({1, 2, 3});
    other.transform().set_local_position({-5, 0, 0});

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The changes build on one another, so order matters: "other" can only move the child once the
    // parent sits under it. After the first, the child stands at (10+1, 2, 3) = (11, 2, 3).
    const std::vector<Case> cases = {
        {"the grandparent moves", [&] { grand.transform().set_local_position({10, 0, 0}); }},
        {"the parent turns", [&] { parent.transform().rotate({0, 1, 0}, 90); }},
        {"the parent is scaled", [&] { parent.transform().set_local_scale({2, 2, 2}); }},
        {"the grandparent is placed in world space",
         [&] { grand.transform().set_position({0, 4, 0}); }},
        {"the parent is turned in world space",
         [&] { parent.transform().set_rotation(angle_axis(30, kRight)); }},
        {"the parent moves under another object", [&] { parent.set_parent(&other); }},
        {"the new grandparent moves", [&] { other.transform().translate({0, 0, 7}); }},
        {"the parent goes to the roots", [&] { parent.set_parent(nullptr); }},
        {"the parent moves once more", [&] { parent.transform().set_local_position({0, 1, 0}); }},
    };
    // The discarded reads matter: without them an answer could be worked out fresh after the
    // change, and a stale one would go unnoticed.
    for (const auto& c : cases) {
        (void)child.transform().world_matrix();
        (void)child.transform().rotation();
        (void)child.transform().inverse_transform_point({});
        c.change();
        const glm::mat4 want = from_locals(child);
        expect_near(child.transform().world_matrix(), want, c.what);
        const Vec3 p = child.transform().position();
        EXPECT_NEAR(glm::length(p - Vec3(want[3])), 0, 1e-4f) << c.what;
        // An object's own world position must map back to its local origin.
        const Vec3 back = child.transform().inverse_transform_point(p);
        EXPECT_NEAR(glm::length(back), 0, 1e-3f) << c.what;
        const Vec3 f = child.transform().forward();
        // The zero w leaves out translation, and normalizing removes the length the parent's scale
        // of 2 adds.
        EXPECT_NEAR(glm::length(f - glm::normalize(Vec3(want * Vec4(kForward, 0)))), 0, 1e-4f)
            << c.what;
    }
}

TEST(TransformCache, AChildOfADestroyedParentStandsWhereItsOwnValuesSay) {
    engine_test::TempDir data;
    Runtime rt{{.data_dir = data.path()}};
    auto parent = std::make_shared<Object>("Parent");
    auto child = std::make_shared<Object>("Child");
    parent->add_child(child);
    parent->transform().set_local_position({3, 0, 0});
    child->transform().set_local_position({0, 1, 0});
    EXPECT_NEAR(child->transform().position().x, 3, 1e-5f);
    // Drops the test's only handle on the parent, while the child's own handle keeps it alive. Its
    // position must go from (3, 1, 0) to (0, 1, 0).
    parent.reset();
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_NEAR(glm::length(child->transform().position() - Vec3{0, 1, 0}), 0, 1e-5f);
    expect_near(child->transform().world_matrix(), from_locals(*child), "orphaned");
}

}  // namespace
}  // namespace qv
