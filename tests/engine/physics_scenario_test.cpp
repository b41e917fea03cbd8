/*
 * Plays a scene file from disk with real physics: the car settles for a second, gets five seconds
 * of full throttle and must cross a goal. A trace sink collects the trigger lines the runtime
 * emits, and the test checks them along with the final state of the scene's objects.
 */
#include <nlohmann/json.hpp>

#include "engine/scene/scene_loader.h"
#include "tests/engine/physics_test_support.h"
#include "engine/scene/runtime_options.h"

namespace qv::physics_test {
namespace {

const std::filesystem::path kContent =
    std::filesystem::path(QV_SOURCE_DIR) / "tests/scenes/physics";

// The drive of tests/scenes/physics/drive_to_trigger.qvs, played straight on the engine.
TEST(PhysicsScenario, FiveSecondsOfThrottleFromRestTakeTheCarIntoTheGoalFortyMetresAhead) {
    std::vector<nlohmann::json> entries;  // declared first: the runtime may trace as it ends
    Runtime rt({.content_dir = kContent});
    rt.set_physics(make_bullet_physics(rt));
    rt.trace_sink = [&](const nlohmann::json& line) {
        if (line["kind"] == "trigger") entries.push_back(line);
    };
    rt.load_build_list();
    rt.enter_scene(rt.loader().load_file(rt.scene_file("Drive"), "Drive"));
    Object* car = rt.find_object("Car");
    ASSERT_NE(car, nullptr);

    rt.run_for(1);
    EXPECT_TRUE(entries.empty());
    const double started = rt.clock().time();
    rt.input().set_axis("Vertical", 1);
    rt.run_for(5);
    rt.input().set_axis("Vertical", 0);

    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["trigger"], "Goal");
    EXPECT_EQ(entries[0]["collider"], "Car");
    // Trace times are on the runtime's clock, which has already run through the settling second:
    // an entry at 5.2 with started at 1.0 took 4.2 seconds.
    EXPECT_LT(entries[0]["t"].get<double>() - started, 5.0);
    EXPECT_TRUE(rt.find_object("GoalReached")->active_self());
    EXPECT_GT(car->transform().position().z, 44.0f);  // through the goal
    EXPECT_NEAR(car->transform().position().x, 0, 0.1f);
}

}  // namespace
}  // namespace qv::physics_test
