#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/registry.h"
#include "game/gameplay/route_builder.h"

namespace qv::game {
namespace {

using json = nlohmann::json;

constexpr const char* kWhere = "prefabs/levels/Test.json: object 'Test': component 'RouteBuilder'";

// Runs the road's generator on a level with these RouteBuilder fields, as the loader does.
json build(const json& fields) {
    const TypeInfo* info = Registry::get().find("RouteBuilder");
    if (!info || !info->generate) throw std::logic_error("RouteBuilder generates nothing");
    GenerateContext ctx;
    ctx.where = kWhere;
    json level = {{"name", "Test"}, {"children", json::array({{{"name", "Goal"}}})}};
    info->generate(level, fields, ctx);
    return level;
}

std::size_t count_objects(const json& node) {
    std::size_t n = 1;
    if (node.contains("children"))
        for (const json& c : node["children"]) n += count_objects(c);
    return n;
}

json straights(std::size_t n, double metres) {
    json route = json::array();
    for (std::size_t i = 0; i < n; ++i) route.push_back({"straight", metres});
    return route;
}

struct BoundsCase {
    const char* name;
    json route;
    const char* says;  // what the error says beside the file, object, component and field
};

// Roads no level can be: each is refused at once with an error naming where it is, before a
// single piece is traced (a radius of 1e30 once overflowed the piece count into nonsense, 1e9
// asked for gigabytes, and a hundred thousand pieces took seconds to check).
TEST(RouteBuilderBounds, ARouteNoLevelCanBeIsAClearErrorAtOnce) {
    const BoundsCase cases[] = {
        {"huge radius", json::array({{"turn", 100, 100000}}), "radius is 2 to 1000 m"},
        {"full circle of a billion metres", json::array({{"turn", 360, 1e9}}),
         "radius is 2 to 1000 m"},
        {"radius past any int", json::array({{"turn", 360, 1e30}}), "radius is 2 to 1000 m"},
        {"radius too tight", json::array({{"turn", 90, 0.5}}), "radius is 2 to 1000 m"},
        {"a turn of nothing", json::array({{"turn", 0, 50}}), "360 degrees at most"},
        {"more than a circle", json::array({{"turn", 400, 50}}), "360 degrees at most"},
        {"a hundred thousand one-metre straights", straights(100000, 1), "at most 200 segments"},
        {"a straight of 3 km", json::array({{"straight", 3000}}), "at most 2000 m"},
        {"a straight of nothing", json::array({{"straight", 0}}), "more than 0"},
        {"many legal pieces adding up past a level", straights(150, 40), "longer than a level"},
        {"no route", json::array(), "at least one segment"},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            build({{"route", c.route}});
            ADD_FAILURE() << "accepted";
        } catch (const SceneError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(kWhere), std::string::npos) << what;
            EXPECT_NE(what.find("field 'route'"), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
    }
}

// The largest road the bounds allow is built, and what it writes grows with its length only:
// a town along 5 km of road is a few thousand objects, not the square of its samples.
TEST(RouteBuilderBounds, TheLongestRouteAllowedBuildsWithinBounds) {
    const json level = build({{"route", straights(125, 40)}});
    EXPECT_LT(count_objects(level), 8000u);
}

}  // namespace
}  // namespace qv::game

namespace qv::game {
namespace {

const json* child(const json& node, const std::string& name) {
    if (node.contains("children"))
        for (const json& c : node["children"])
            if (c.value("name", "") == name) return &c;
    return nullptr;
}

std::vector<std::string> names_in(const json& level, const std::string& group) {
    std::vector<std::string> out;
    if (const json* g = child(level, group))
        for (const json& c : (*g)["children"]) out.push_back(c.value("name", ""));
    return out;
}

std::size_t count_prefix(const std::vector<std::string>& names, const std::string& prefix) {
    return static_cast<std::size_t>(std::count_if(
        names.begin(), names.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; }));
}

// What each kind of segment writes: a climb stands on decks the car drives on and is walled
// where it is up; a gap has its kicker at the edge and walls along its drop; a junction has its
// side streets and a marker for what drives through it; on the ground there are no barriers.
TEST(RouteBuilderRoads, EachKindOfSegmentWritesItsPieces) {
    const json level = build({{"route", json::array({{"straight", 40},
                                                     {"junction", 90, 30},
                                                     {"straight", 40, 6},
                                                     {"gap", 20},
                                                     {"straight", 40},
                                                     {"turn", -90, 30, -6}})}});
    const auto road = names_in(level, "Road"), walls = names_in(level, "Barriers");
    EXPECT_EQ(count_prefix(road, "Street"), 2u);  // ahead and to the left
    EXPECT_EQ(count_prefix(road, "StopLine"), 2u);
    ASSERT_NE(child(level, "Junctions"), nullptr);
    EXPECT_EQ(names_in(level, "Junctions"), std::vector<std::string>{"Junction0"});
    EXPECT_GE(count_prefix(road, "Deck"), 10u);
    EXPECT_EQ(count_prefix(road, "Pit"), 1u);
    EXPECT_EQ(count_prefix(walls, "Kicker"), 1u);
    EXPECT_EQ(count_prefix(walls, "PitWall"), 2u);
    // every side barrier stands on raised road, none on the 40 m at the start or the junction
    for (const json& b : (*child(level, "Barriers"))["children"]) {
        const std::string name = b.value("name", "");
        if (name.rfind("BarrierL", 0) == 0 || name.rfind("BarrierR", 0) == 0) {
            EXPECT_GT(b["position"][1].get<double>(), 1.0) << name;
        }
    }
    // the goal stands on the road's end, which came back down to the ground
    const json& goal = *child(level, "Goal");
    EXPECT_NEAR(goal["position"][1].get<double>(), 0, 1e-6);
}

TEST(RouteBuilderRoads, AJumpOrAJunctionWhereItCannotBeIsNamed) {
    const BoundsCase cases[] = {
        {"gap on the ground", json::array({{"straight", 40}, {"gap", 20}, {"straight", 40}}),
         "at least 3 m up"},
        {"gap with nothing after it", json::array({{"straight", 40, 5}, {"gap", 20}}),
         "road after it to land on"},
        {"junction up in the air", json::array({{"straight", 40, 5}, {"junction", 0}}),
         "lies on the ground"},
        {"junction at an angle", json::array({{"straight", 40}, {"junction", 45}}),
         "ahead (0), right (90) or left (-90)"},
        {"road under the ground", json::array({{"straight", 40, -5}}), "between the ground"},
        {"a wall to climb", json::array({{"straight", 10, 8}}), "30% of its segment"},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            build({{"route", c.route}});
            ADD_FAILURE() << "accepted";
        } catch (const SceneError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace qv::game
