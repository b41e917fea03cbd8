/*
 * Builds small scenes from JSON and checks how two guidance components act on other objects: an
 * Arrow turns a separate pointer object towards its destination, and a TrailManager pins the first
 * point of a line to a head object and drags way points along. Components find their targets by
 * object name, so the names in their fields must match those given to object(). A test that moves
 * something runs a frame before it reads the result. Computed directions and transformed points
 * are compared with a tolerance, copied positions exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/render.h"
#include "game/vehicle/arrow.h"
#include "game/vehicle/trail_manager.h"
#include "tests/game/props_fixture.h"

namespace qv::game {
namespace {

using testing::Json;
using testing::object;
using testing::PropsFixture;

// The heading is in degrees, measured from +z towards +x; the name becomes the test's suffix, so
// it must be unique and made of letters and digits.
struct ArrowCase {
    const char* name;
    Vec3 goal;
    float heading;
};

class ArrowTest : public PropsFixture, public ::testing::WithParamInterface<ArrowCase> {};

// The component sits at (1, 0, 1); the arrow is a separate object tilted by hand beforehand.
TEST_P(ArrowTest, PointsLevelTowardsTheGoalWhateverItsHeight) {
    const auto& c = GetParam();
    // The 30 and 40 degree tilts give the up check its force: an arrow that only changed its yaw
    // would keep them and fail.
    enter(
        {object("Goal", true, {}, {{"position", {c.goal.x, c.goal.y, c.goal.z}}}),
         object("Pointer", true, {}, {{"rotation", {30, 0, 40}}}),
         object("Guide", true, {{{"type", "Arrow"}, {"destination", "Goal"}, {"arrow", "Pointer"}}},
                {{"position", {1, 0, 1}}})});
    const Transform& t = obj("Pointer").transform();
    const float h = glm::radians(c.heading);
    // Level: its up is the world's up, and it looks along the heading in the ground plane.
    EXPECT_NEAR(glm::distance(t.up(), kUp), 0, 1e-5);
    // For the goal (11, 3, 1) the offset from the guide is (10, 3, 0); without its height it
    // points along +x, which is heading 90: (sin 90, 0, cos 90) = (1, 0, 0).
    EXPECT_NEAR(glm::distance(t.forward(), Vec3(std::sin(h), 0, std::cos(h))), 0, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Goals, ArrowTest,
                         ::testing::Values(ArrowCase{"AheadLevel", {1, 0, 11}, 0},
                                           ArrowCase{"AheadHigh", {1, 50, 11}, 0},
                                           ArrowCase{"AheadDeepBelow", {1, -80, 11}, 0},
                                           ArrowCase{"Right", {11, 3, 1}, 90},
                                           ArrowCase{"Behind", {1, 7, -9}, 180},
                                           ArrowCase{"LeftAndBelow", {-9, -20, 1}, 270},
                                           ArrowCase{"Diagonal", {6, 100, 6}, 45}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropsFixture, ArrowFollowsAGoalThatMoves) {
    enter({object("Goal", true, {}, {{"position", {0, 0, 10}}}), object("Pointer"),
           object("Guide", true,
                  {{{"type", "Arrow"}, {"destination", "Goal"}, {"arrow", "Pointer"}}})});
    // The offset turns from +z to (-10, 4, 0), and dropping the height of 4 leaves (-1, 0, 0).
    obj("Goal").transform().set_position({-10, 4, 0});
    frames(1);
    EXPECT_NEAR(glm::distance(obj("Pointer").transform().forward(), Vec3(-1, 0, 0)), 0, 1e-5);
}

class TrailTest : public PropsFixture {
protected:
    // Way points along the z axis at 0, 20, 40, 60; the head starts far to the side.
    void enter_trail(int points = 4) {
        Json objects = {
            object("Head", true, {}, {{"position", {100, 0, 0}}}),
            object("Line", true,
                   {{{"type", "LineRenderer"}, {"positions", {{0, 0, 0}, {0, 0, 60}}}}})};
        Json list = Json::array();
        // Names enter the list in creation order, so Pi is way point i and stands at z = 20 * i.
        for (int i = 0; i < points; ++i) {
            std::string n = "P" + std::to_string(i);
            objects.push_back(object(n, true, {}, {{"position", {0, 0, 20 * i}}}));
            list.push_back(n);
        }
        objects.push_back(object("Trail", true,
                                 {{{"type", "TrailManager"},
                                   {"Trail", "Line"},
                                   {"PlayerNavigationHead", "Head"},
                                   {"Points", list}}}));
        enter(objects);
    }
    void move_head(Vec3 p) {
        obj("Head").transform().set_position(p);
        frames(1);
    }
    Vec3 at(const std::string& n) { return obj(n).transform().position(); }
};

TEST_F(TrailTest, LineStartFollowsTheHeadAndTheRestIsLeftAlone) {
    enter_trail();
    // This is about 3.7 units from P0, within the reach of 5, and more than 18 from P1.
    move_head({3, 1, 2});
    auto& line = comp<LineRenderer>("Line");
    EXPECT_EQ(line.positions[0], Vec3(3, 1, 2));
    EXPECT_EQ(line.positions[1], Vec3(0, 0, 60));
    EXPECT_EQ(at("P0"), Vec3(0, 0, 0));  // way point 0 is only moved with a later one
}

TEST_F(TrailTest, ExactlyFiveUnitsCountsAsReached) {
    enter_trail();
    // P1 stands at z = 20, so this is 5.01 units away; the next move is exactly 5, and 15 from P2,
    // which therefore stays.
    move_head({0, 0, 25.01f});
    EXPECT_EQ(at("P1"), Vec3(0, 0, 20));
    move_head({0, 0, 25});
    EXPECT_EQ(at("P1"), Vec3(0, 0, 25));
    EXPECT_EQ(at("P0"), Vec3(0, 0, 25));
    EXPECT_EQ(at("P2"), Vec3(0, 0, 40));
}

TEST_F(TrailTest, ReachingWayPointThreeFirstGathersZeroToThree) {
    enter_trail(5);
    // The offset from P3 is (3, 0, 4), a length of exactly 5, while P4 is about 16 units away.
    move_head({3, 0, 64});  // 5 units from P3, far from P2
    for (const char* n : {"P0", "P1", "P2", "P3"}) EXPECT_EQ(at(n), Vec3(3, 0, 64)) << n;
    EXPECT_EQ(at("P4"), Vec3(0, 0, 80));
}

TEST_F(TrailTest, FewerThanTwoWayPointsOnlyDriveTheLine) {
    enter_trail(1);
    // The head is one unit from P0, so distance is not what keeps P0 in place.
    move_head({0, 0, 1});
    EXPECT_EQ(comp<LineRenderer>("Line").positions[0], Vec3(0, 0, 1));
    EXPECT_EQ(at("P0"), Vec3(0, 0, 0));
}

// A route's line laid in the frame of a level that stands away from the origin is drawn there,
// and its start is still pinned to the head where the head is in the world.
TEST_F(TrailTest, ALineInTheLevelsFrameIsDrawnWhereTheLevelStands) {
    Json line = object("Line", true,
                       {{{"type", "LineRenderer"},
                         {"useWorldSpace", false},
                         {"positions", {{0, 0, 0}, {0, 0, 60}}}}});
    enter({object("Level", true, {}, {{"position", {150, 0, -270}}, {"children", {line}}}),
           object("Head", true, {}, {{"position", {153, 1, -268}}}),
           object("Trail", true,
                  {{{"type", "TrailManager"}, {"Trail", "Line"}, {"PlayerNavigationHead", "Head"}}})});
    frames(1);
    auto& drawn = comp<LineRenderer>("Line");
    // The level is only shifted, not turned, so the head is at (3, 1, 2) in its frame; the far end
    // is drawn at (0, 0, 60) + (150, 0, -270) = (150, 0, -210).
    EXPECT_NEAR(glm::distance(drawn.world_position(0), Vec3(153, 1, -268)), 0, 1e-4);
    EXPECT_NEAR(glm::distance(drawn.world_position(1), Vec3(150, 0, -210)), 0, 1e-4);
    EXPECT_EQ(drawn.positions[1], Vec3(0, 0, 60));
}

}  // namespace
}  // namespace qv::game
