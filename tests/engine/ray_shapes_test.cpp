/*
 * Checks where a ray, given as a segment between two points, meets a turned box or a sphere. A hit
 * is a fraction of the way from start to end, with the surface normal there; a miss is an empty
 * optional. The box cases are a table run through one test body, while the sphere cases stand in a
 * single test. Expected values are worked out by hand from the shapes' sizes and compared within
 * 1e-5.
 */
#include "engine/physics/ray_shapes.h"

#include <cmath>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace qv {
namespace {

struct BoxCase {
    // Also becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    Vec3 from, to;
    Vec3 centre;
    Vec3 turn;  // degrees, as a transform's Euler angles
    Vec3 half;
    std::optional<RayHit> expected;
    // GoogleTest finds this by argument-dependent lookup and prints the name in place of the
    // struct's raw bytes.
    friend void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }
};

constexpr float kSin30 = 0.5f, kCos30 = 0.8660254f;

class RayBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(RayBox, MeetsTheFaceItEntersAtItsTrueDistance) {
    const BoxCase& c = GetParam();
    const auto hit =
        ray_box(c.from, c.to, c.centre, glm::mat3_cast(quat_from_euler(c.turn)), c.half);
    // Stops the test when just one side has a hit, so that past the next line both optionals can
    // be read.
    ASSERT_EQ(hit.has_value(), c.expected.has_value());
    if (!hit) return;
    EXPECT_NEAR(hit->fraction, c.expected->fraction, 1e-5f);
    EXPECT_NEAR(hit->normal.x, c.expected->normal.x, 1e-5f);
    EXPECT_NEAR(hit->normal.y, c.expected->normal.y, 1e-5f);
    EXPECT_NEAR(hit->normal.z, c.expected->normal.z, 1e-5f);
}

// Extents are half sizes, so a half height of 0.5 about y = 0 puts the top at 0.5: a ray from 2
// down to -2 travels 1.5 of its 4 units, a fraction of 0.375. A start inside the box is a miss,
// but one exactly on the top is a hit at 0. In the tilted case the top face is 0.5 / cos 30, about
// 0.577, above the centre along the vertical, which gives (2 - 0.577) / 4, about 0.356.
INSTANTIATE_TEST_SUITE_P(
    Cases, RayBox,
    ::testing::Values(
        BoxCase{"DownOntoTheTop", {0.3f, 2, 0.2f}, {0.3f, -2, 0.2f}, {0, 0, 0}, {0, 0, 0},
                {1, 0.5f, 1}, RayHit{1.5f / 4, {0, 1, 0}}},
        BoxCase{"BesideIt", {1.2f, 2, 0}, {1.2f, -2, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0.5f, 1},
                std::nullopt},
        BoxCase{"StoppingShort", {0, 2, 0}, {0, 0.6f, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0.5f, 1},
                std::nullopt},
        BoxCase{"StartingInside", {0, 0.2f, 0}, {0, -2, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0.5f, 1},
                std::nullopt},
        BoxCase{"StartingOnTheTop", {0, 0.5f, 0}, {0, -2, 0}, {0, 0, 0}, {0, 0, 0},
                {1, 0.5f, 1}, RayHit{0, {0, 1, 0}}},
        BoxCase{"AwayFromIt", {0, 2, 0}, {0, 4, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0.5f, 1},
                std::nullopt},
        BoxCase{"FromTheSide", {-3, 0, 0}, {3, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0.5f, 1},
                RayHit{2.f / 6, {-1, 0, 0}}},
        BoxCase{"ElsewhereInTheWorld", {10.5f, 7, -3}, {10.5f, 5, -3}, {10, 5, -3}, {0, 0, 0},
                {1, 0.5f, 1}, RayHit{1.5f / 2, {0, 1, 0}}},
        // Tilted 30 degrees about z: the top is met higher up, square to the tilted face.
        BoxCase{"Tilted", {0, 2, 0}, {0, -2, 0}, {0, 0, 0}, {0, 0, 30}, {1, 0.5f, 1},
                RayHit{(2 - 0.5f / kCos30) / 4, {-kSin30, kCos30, 0}}},
        // Turned 90 degrees about y, a long thin box lies across x: a ray at x = 1.5 meets it.
        BoxCase{"TurnedAboutUp", {1.5f, 1, 0}, {1.5f, -1, 0}, {0, 0, 0}, {0, 90, 0},
                {0.2f, 0.5f, 2}, RayHit{0.25f, {0, 1, 0}}},
        BoxCase{"TurnedAboutUpBesideIt", {0, 1, 1.5f}, {0, -1, 1.5f}, {0, 0, 0}, {0, 90, 0},
                {0.2f, 0.5f, 2}, std::nullopt},
        // A level's ground, far out from its centre: a wheel's short ray finds its top exactly.
        BoxCase{"FarOutOnAHugeGround", {1234.5f, 0.68f, -999.25f}, {1234.5f, -0.1f, -999.25f},
                {0, -0.5f, 0}, {0, 0, 0}, {1500, 0.5f, 1500}, RayHit{0.68f / 0.78f, {0, 1, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RaySphere, MeetsTheBallWhereItsSurfaceIsAndMissesBesideOrFromInside) {
    const Vec3 centre{2, 1, 0};
    // The ball's top is at 1 + 0.5 = 1.5, so the ray from 3 has gone 1.5 of its 4 units.
    const auto top = ray_sphere({2, 3, 0}, {2, -1, 0}, centre, 0.5f);
    ASSERT_TRUE(top);
    EXPECT_NEAR(top->fraction, 1.5f / 4, 1e-5f);
    EXPECT_NEAR(top->normal.y, 1, 1e-5f);
    // 45 degrees round from the top: the normal points back along the radius.
    const float off = 0.5f * std::sqrt(0.5f);
    // The surface here is off, about 0.354, above the centre as well as beside it, so the ray
    // travels 2 - 0.354 = 1.646 of its 4 units.
    const auto slanted = ray_sphere({2 + off, 3, 0}, {2 + off, -1, 0}, centre, 0.5f);
    ASSERT_TRUE(slanted);
    EXPECT_NEAR(slanted->fraction, (2 - off) / 4, 1e-5f);
    EXPECT_NEAR(slanted->normal.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(slanted->normal.y, std::sqrt(0.5f), 1e-5f);
    // Passes 0.6 from the centre, outside the radius of 0.5.
    EXPECT_FALSE(ray_sphere({2.6f, 3, 0}, {2.6f, -1, 0}, centre, 0.5f));
    // Starts 0.2 above the centre, inside the ball; leaving through the far side does not count as
    // a hit.
    EXPECT_FALSE(ray_sphere({2, 1.2f, 0}, {2, -1, 0}, centre, 0.5f));
    // Ends at 1.6, just 0.1 short of the top.
    EXPECT_FALSE(ray_sphere({2, 3, 0}, {2, 1.6f, 0}, centre, 0.5f));
}

}  // namespace
}  // namespace qv
