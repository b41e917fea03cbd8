#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "apps/common/game_app.h"
#include "apps/common/script.h"
#include "apps/common/script_runner.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "game/gameplay/level_stars.h"
#include "game/vehicle/car_follower.h"
#include "tests/support/temp_folder.h"

// A `drive-to` in traffic, on a straight road with a slow car ahead of the player in the middle
// of it: the pilot passes it where the road beside it is clear, waits behind it while a car
// comes the other way, and follows it where the road is too narrow to pass. It touches no car on
// the way: the level's own hit count stays at 0 and the cars never come within a hand's width.
namespace qv::app {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

Json pos(float x, float y, float z) {
    return Json::array({x, y, z});
}

Json car(const std::string& name, Vec3 at, float yaw, Json more) {
    Json components = Json::array({
        {{"type", "RigidBody"}, {"mass", 1200}},
        {{"type", "BoxCollider"}, {"size", pos(1.8f, 1.0f, 4.3f)}, {"center", pos(0, 0.45f, 0)}},
    });
    for (auto& c : more) components.push_back(c);
    return {{"name", name}, {"position", pos(at.x, at.y, at.z)}, {"rotation", pos(0, yaw, 0)},
            {"components", components}};
}

struct RoadCase {
    const char* name;
    float width;        // of the road, metres
    bool oncoming;      // a car coming the other way in the left lane, met as the player closes up
    bool can_pass;      // whether there is room beside the slow car
    friend void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }
};

class DriveToInTraffic : public ::testing::TestWithParam<RoadCase> {
protected:
    // The level: a road 400 m long with its way points every 20 m, the player's car at its
    // start, the slow car 40 m ahead on its line at 25 km/h, the goal at 300 m.
    void build(const RoadCase& c) {
        Json route = Json::array(), back = Json::array();
        for (int i = 0; i <= 20; ++i) {
            route.push_back({{"name", "WP" + std::to_string(i)},
                             {"position", pos(0, 0.3f, 20.f * static_cast<float>(i))}});
            back.push_back({{"name", "P" + std::to_string(i)},
                            {"position", pos(-3, 0.3f, 400 - 20.f * static_cast<float>(i))}});
        }
        Json back_refs = Json::array();
        for (int i = 0; i <= 20; ++i) back_refs.push_back("../OncomingLane/P" + std::to_string(i));
        Json kids = Json::array({
            {{"name", "Route"}, {"children", route}},
            {{"name", "Road"},
             {"children", {{{"name", "Road0"}, {"position", pos(0, 0.02f, 200)},
                            {"scale", pos(c.width, 0.04f, 420)}}}}},
            car("PlayerCar", {0, 0.5f, 0}, 0, {{{"type", "CarController"}}}),
            car("SlowCar", {0, 0.5f, 40}, 0,
                {{{"type", "CarController"}, {"selfDriven", true}},
                 {{"type", "CarFollower"}, {"speedKmh", 25}}}),
            {{"name", "Goal"},
             {"position", pos(0, 1.5f, 300)},
             {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", pos(12, 3, 4)}}}}},
        });
        kids[2]["tag"] = "Player";
        if (c.oncoming) {
            kids.push_back({{"name", "OncomingLane"}, {"children", back}});
            kids.push_back(car("Oncoming", {-3, 0.5f, 150}, 180,
                               {{{"type", "CarController"}, {"selfDriven", true}},
                                {{"type", "CarFollower"}, {"speedKmh", 40}, {"points", back_refs}}}));
        }
        const Json scene = {
            {"objects",
             {{{"name", "Ground"},
               {"position", pos(0, -0.5f, 200)},
               {"components", {{{"type", "BoxCollider"}, {"size", pos(200, 1, 600)}}}}},
              {{"name", "Level"},
               {"components", {{{"type", "LevelStars"}}}},
               {"children", kids}}}}};
        const fs::path content = dir_ / "content";
        fs::create_directories(content / "scenes");
        std::ofstream(content / "build.json") << R"({"scenes": ["Road"]})";
        std::ofstream(content / "scenes" / "Road.json") << scene.dump(1);
        AppOptions o;
        o.content_dir = content;
        o.data_dir = dir_ / "data";
        game_ = std::make_unique<GameApp>(o);
        game_->start();
    }
    ~DriveToInTraffic() override {
        if (game_) game_->runtime().shutdown();
    }

    class Host : public ScriptHost {
    public:
        explicit Host(GameApp& g) : game(g) {}
        GameApp& game_app() override { return game; }
        void report(std::string_view kind, const ScriptLine& l, const std::string& m) override {
            reports += std::string(kind) + " " + std::to_string(l.number) + ": " + m + "\n";
        }
        GameApp& game;
        std::string reports;
    };

    test_support::TempFolder dir_{"qv-drive-to-traffic"};
    std::unique_ptr<GameApp> game_;
};

TEST_P(DriveToInTraffic, PassesOrFollowsWithoutAHit) {
    const RoadCase& c = GetParam();
    build(c);
    Runtime& rt = game_->runtime();
    const Script script = Script::parse("wait 0.5\ndrive-to Goal\n", "traffic.qvs");
    Host host(*game_);
    ScriptRunner runner(script, ScriptApp::Simulator, host);
    Object& player = *rt.find_object("Level/PlayerCar");
    Object& slow = *rt.find_object("Level/SlowCar");
    Object* oncoming = rt.find_object("Level/Oncoming");
    float closest = 1e9f;
    bool passed = false;
    for (runner.step(); !runner.done() && rt.clock().unscaled_time() < 120; runner.step()) {
        rt.frame(1.0 / 60);
        const game::RoadUser me = game::road_user(player);
        closest = std::min(closest, game::gap_between(me, game::road_user(slow)));
        if (oncoming) closest = std::min(closest, game::gap_between(me, game::road_user(*oncoming)));
        const float z = player.transform().position().z;
        if (!passed && z > slow.transform().position().z + 4) {
            passed = true;
            // Not into the car coming the other way: it went by first.
            if (oncoming) {
                EXPECT_LT(oncoming->transform().position().z, z);
            }
        }
    }
    EXPECT_TRUE(runner.done());
    EXPECT_EQ(runner.failures(), 0) << host.reports;
    EXPECT_EQ(rt.find_object("Level")->get_component<game::LevelStars>()->hits_taken(), 0);
    EXPECT_GT(closest, 0.3f);
    EXPECT_EQ(passed, c.can_pass);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, DriveToInTraffic,
    ::testing::Values(RoadCase{"PassesASlowCar", 12, false, true},
                      RoadCase{"WaitsForTheOncomingCarThenPasses", 12, true, true},
                      RoadCase{"FollowsWhereTheRoadIsTooNarrowToPass", 5, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::app
