#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/physics/box_collider.h"
#include "engine/physics/bullet_physics.h"
#include "engine/physics/car_controller.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/scene/runtime_options.h"
#include "engine/scene/scene_loader.h"
#include "engine/physics/trigger_events.h"
#include "game/gameplay/fugitive.h"
#include "game/gameplay/traffic.h"
#include "game/vehicle/car_follower.h"
#include "game/vehicle/police_siren_sound.h"
#include "tests/support/temp_folder.h"

namespace qv::game {
namespace {

using Json = nlohmann::json;
const std::filesystem::path kContent = QV_SOURCE_DIR "/content";

Json pos(float x, float y, float z) {
    return Json::array({x, y, z});
}

// A level as the road builder leaves it, on flat ground: a straight main road along +z with its
// way points every 24 m, optionally a crossroads at z = 150 with side streets 60 m each way,
// the player's car, and the traffic with the fields given.
class TrafficWorld : public ::testing::Test {
protected:
    void build(const Json& traffic, Vec3 player_at, bool crossroads = false, float length = 360,
               Json extra = Json::array()) {
        rt_ = std::make_unique<Runtime>(
            RuntimeOptions{.content_dir = kContent, .data_dir = data_.path()});
        rt_->set_physics(make_bullet_physics(*rt_));
        Json route = Json::array();
        for (float z = 0; z <= length + 0.1f; z += 24)
            route.push_back({{"name", "WP" + std::to_string(route.size())}, {"position", pos(0, 0.3f, z)}});
        Json level_kids = Json::array({
            {{"name", "Route"}, {"children", route}},
            {{"name", "PlayerCar"},
             {"tag", "Player"},
             {"position", pos(player_at.x, 0.45f, player_at.z)},
             {"components",
              {{{"type", "RigidBody"}, {"mass", 1200}},
               {{"type", "BoxCollider"}, {"size", pos(1.9f, 0.7f, 4.3f)}, {"center", pos(0, 0.3f, 0)}},
               {{"type", "CarController"}},
               {{"type", "PoliceSirenSound"}}}}},
            {{"name", "Traffic"}, {"components", {traffic}}},
        });
        for (auto& e : extra) level_kids.push_back(e);
        if (crossroads) {
            level_kids.push_back(
                {{"name", "Junctions"},
                 {"children", {{{"name", "Junction0"}, {"position", pos(0, 0, 150)}}}}});
            level_kids.push_back(
                {{"name", "Road"},
                 {"children",
                  {{{"name", "Street0"}, {"position", pos(36, 0.02f, 150)}, {"rotation", pos(0, 90, 0)},
                    {"scale", pos(12, 0.04f, 60)}},
                   {{"name", "Street1"}, {"position", pos(-36, 0.02f, 150)}, {"rotation", pos(0, -90, 0)},
                    {"scale", pos(12, 0.04f, 60)}}}}});
        }
        Json scene = {{"objects",
                       {{{"name", "Ground"},
                         {"position", pos(0, -0.5f, length / 2)},
                         {"components",
                          {{{"type", "BoxCollider"}, {"size", pos(600, 1, length + 400)}}}}},
                        {{"name", "Level"}, {"children", level_kids}}}}};
        rt_->enter_scene(rt_->loader().load_json(scene, "Test.json", "Test"));
        rt_->run_frames(1);
    }
    ~TrafficWorld() override {
        if (rt_) rt_->shutdown();
    }

    Traffic& traffic() { return *rt_->find_object("Level/Traffic")->get_component<Traffic>(); }
    Object& player() { return *rt_->find_object("Level/PlayerCar"); }
    std::vector<Object*> cars() {
        std::vector<Object*> out;
        for (const auto& c : rt_->find_object("Level/Traffic")->children()) out.push_back(c.get());
        return out;
    }
    static float kmh(Object& car) { return car.get_component<CarController>()->speed_kmh(); }
    void run(double seconds) { rt_->run_for(seconds); }

    test_support::TempFolder data_{"qv-traffic"};
    std::unique_ptr<Runtime> rt_;
};

Json traffic_fields(Json lanes, float density, int seed, Vec2 kmh = {30, 50}) {
    return {{"type", "Traffic"}, {"lanes", std::move(lanes)}, {"density", density},
            {"seed", seed}, {"speedKmh", {kmh.x, kmh.y}}};
}

// Cars of every speed in one lane: the quick ones close up on the slow and stay behind them,
// never touching, for a minute of driving.
TEST_F(TrafficWorld, CarsInALaneKeepTheirDistance) {
    build(traffic_fields({"with"}, 3, 11, {20, 70}), {-30, 0, 120}, false, 240);
    ASSERT_GE(traffic().car_count(), 5);
    float closest = 1e9f;
    bool held_back = false;
    for (int step = 0; step < 60 * 4; ++step) {
        run(0.25);
        auto all = cars();
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t j = i + 1; j < all.size(); ++j)
                closest = std::min(closest, glm::length(all[i]->transform().position() -
                                                        all[j]->transform().position()));
        for (Object* c : all) {
            const auto* f = c->get_component<CarFollower>();
            held_back |= f->limit() >= 0 && f->limit() < f->speedKmh / 3.6f - 3 && kmh(*c) > 10;
        }
    }
    EXPECT_GT(closest, 4.8f) << "two cars touched";
    EXPECT_TRUE(held_back) << "no car ever had to follow a slower one";
}

// A car in the lane ahead, standing: the traffic behind it stops short of it.
TEST_F(TrafficWorld, SlowsAndStopsForThePlayersCarInItsLane) {
    build(traffic_fields({"with"}, 0.3f, 5, {50, 50}), {3, 0, 340});
    ASSERT_EQ(traffic().car_count(), 1);
    Object& car = *cars().front();
    run(40);
    const float gap = player().transform().position().z - car.transform().position().z;
    EXPECT_GT(gap, 4.6f) << "it ran into the player's car";
    EXPECT_LT(gap, 25.f) << "it did not come up behind";
    EXPECT_LT(kmh(car), 2.f);
    EXPECT_NEAR(player().transform().position().z, 340, 0.5f) << "the player's car was pushed";
}

// A crossroads: the cars of the side streets wait at their stop lines while the player comes
// along the main road and goes through it, and cross once it is clear.
TEST_F(TrafficWorld, SideStreetTrafficGivesWayAtTheStopLine) {
    build(traffic_fields({"cross"}, 3, 7, {30, 40}), {0, 0, 40}, true);
    ASSERT_GE(traffic().car_count(), 2);
    rt_->input().set_axis("Vertical", 0.6f);
    bool crossed_in_front = false;
    bool crossed_after = false;
    for (int step = 0; step < 60 * 30; ++step) {
        run(1.0 / 60);
        const Vec3 p = player().transform().position();
        const float player_to_crossing = 150 - p.z;
        if (p.z > 180) rt_->input().set_axis("Vertical", 0);
        for (Object* c : cars()) {
            const Vec3 q = c->transform().position();
            const bool in_crossing = std::fabs(q.x) < 6 && std::fabs(q.z - 150) < 6;
            if (in_crossing && player_to_crossing > -6 && player_to_crossing < 20)
                crossed_in_front = true;
            if (in_crossing && p.z > 175) crossed_after = true;
        }
    }
    EXPECT_GT(player().transform().position().z, 180);
    EXPECT_FALSE(crossed_in_front) << "a side street's car drove into the crossing ahead of the player";
    EXPECT_TRUE(crossed_after) << "the side streets never went on";
}

struct SirenCase {
    const char* name;
    bool siren;
    bool pulls_over;
    friend void PrintTo(const SirenCase& c, std::ostream* os) { *os << c.name; }
};

class TrafficSiren : public TrafficWorld, public ::testing::WithParamInterface<SirenCase> {};

// The player follows a car down the road: with the siren on the car pulls over to the right
// and lets it by; without, it keeps to its lane and its speed.
TEST_P(TrafficSiren, PullsOverForASirenBehind) {
    const SirenCase& c = GetParam();
    build(traffic_fields({"with"}, 0.3f, 4, {40, 40}), {3, 0, 0}, false, 600);
    ASSERT_EQ(traffic().car_count(), 1);
    Object& car = *cars().front();
    // Set it going before the player comes up behind it, with road enough ahead.
    player().transform().set_position({-10, 0.45f, car.transform().position().z - 40});
    run(3);
    ASSERT_TRUE(car.active_in_hierarchy());
    ASSERT_GT(car.get_component<CarFollower>()->pilot().remaining(), 150);
    const float start_z = car.transform().position().z;
    player().transform().set_position({3, 0.45f, start_z - 20});
    player().get_component<PoliceSirenSound>()->isSirenOn = c.siren;
    run(3);
    const float beside_lane = car.transform().position().x - 3;
    if (c.pulls_over) {
        EXPECT_GT(beside_lane, 1.f);
        EXPECT_LT(kmh(car), 12.f);
    } else {
        EXPECT_NEAR(beside_lane, 0, 0.6f);
        EXPECT_NEAR(kmh(car), 40, 5);
    }
}

INSTANTIATE_TEST_SUITE_P(Siren, TrafficSiren,
                         ::testing::Values(SirenCase{"On", true, true},
                                           SirenCase{"Off", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A traffic car is a real body: a heavy crate thrown at its side shoves it across the road and
// spins it; it then finds its lane again.
TEST_F(TrafficWorld, ACarIsPushedAndSpunByAHitAndDrivesOn) {
    build(traffic_fields({"with"}, 0.45f, 9, {30, 30}), {-30, 0, 120}, false, 240);
    ASSERT_EQ(traffic().car_count(), 1);
    Object& car = *cars().front();
    run(3);
    const Vec3 before = car.transform().position();
    const float heading = car.transform().euler_angles().y;
    Object& crate = rt_->create_object("Crate");
    crate.transform().set_position(before + Vec3{-5, 0.2f, 4});
    auto& box = crate.add_component<BoxCollider>();
    box.size = {1.5f, 1.2f, 1.5f};
    auto& body = crate.add_component<RigidBody>();
    body.mass = 2500;
    run(1.0 / 60);
    body.set_velocity({16, 0, 0});
    run(1.0);
    const Vec3 after = car.transform().position();
    const float turned = std::fabs(wrap_degrees(car.transform().euler_angles().y - heading));
    EXPECT_GT(after.x - before.x, 1.f) << "not pushed";
    EXPECT_GT(turned, 10.f) << "not spun";
    crate.destroy();
    run(12);
    EXPECT_NEAR(car.transform().position().x, 3, 1.5f) << "it did not find its lane again";
    EXPECT_GT(kmh(car), 15.f);
}

// Beyond the player's sight the cars leave the world and go on along their lanes on paper; they
// are back, under way, where they have got to, as the player comes near.
TEST_F(TrafficWorld, FarCarsLeaveTheWorldAndComeBackFurtherOnAsThePlayerNears) {
    build(traffic_fields({"with"}, 1.5f, 3, {40, 40}), {-20, 0, 0}, false, 900);
    run(1);
    auto all = cars();
    ASSERT_GE(all.size(), 8u);
    int away = 0;
    for (Object* c : all) {
        const float d = glm::length(c->transform().position() - player().transform().position());
        if (d > 159) {
            EXPECT_FALSE(c->active_in_hierarchy()) << c->name << " at " << d << " m";
            ++away;
        }
        if (d < 130) {
            EXPECT_TRUE(c->active_in_hierarchy()) << c->name << " at " << d << " m";
        }
    }
    EXPECT_GE(away, 3);
    player().transform().set_position({-20, 0.45f, 600});
    run(2);
    int near = 0;
    for (Object* c : cars())
        if (glm::length(c->transform().position() - player().transform().position()) < 120) {
            EXPECT_TRUE(c->active_in_hierarchy());
            EXPECT_GT(kmh(*c), 25.f) << c->name << " came back standing";
            ++near;
        }
    EXPECT_GE(near, 2);
}

// A chase: the fugitive waits for the player to set off, flees down the road with the goal riding
// on it, and the player's car driven at it through the player's axes catches it, which is
// entering the goal; nothing else (the fugitive itself, the traffic it passes) enters it.
TEST_F(TrafficWorld, TheGoalRidesOnTheFugitiveAndCatchingItIsReachingIt) {
    const Json fugitive = {
        {"prefab", "FugitiveCar"},
        {"name", "Fugitive"},
        {"position", pos(0, 0.45f, 40)},
        {"components", {{{"type", "Fugitive"}, {"speedKmh", 70}, {"lead", 30}}}},
        {"children",
         {{{"prefab", "CatchZone"}, {"name", "Goal"}, {"components", {{{"type", "TriggerEvents"}}}}}}}};
    build(traffic_fields({"with", "against"}, 1.5f, 4), {0, 0, 0}, false, 600,
          Json::array({fugitive}));
    Object& goal = *rt_->find_object("Level/Fugitive/Goal");
    auto& entries = *goal.get_component<TriggerEvents>();
    run(3);
    EXPECT_NEAR(goal.transform().position().z, 40, 1) << "it fled before the chase began";
    EXPECT_FALSE(rt_->find_object("Level/Fugitive")->get_component<Fugitive>()->fleeing());

    Pilot chaser;
    chaser.set_path(level_route(player()));
    auto& controller = *player().get_component<CarController>();
    float furthest = 0;
    for (int i = 0; i < 60 * 60 && entries.entries() == 0; ++i) {
        Vec3 aim = goal.transform().position();
        std::vector<Vec3> line = level_route(player());
        std::erase_if(line, [&](const Vec3& p) { return p.z >= aim.z; });
        line.push_back(aim);
        chaser.set_path(line);
        const CarInputs in = chaser.drive(controller, 1.f / 60, 60);
        rt_->input().set_axis("Vertical", in.throttle);
        rt_->input().set_axis("Horizontal", in.steer);
        rt_->input().set_axis("Brake", in.brake);
        run(1.0 / 60);
        furthest = std::max(furthest, goal.transform().position().z);
    }
    EXPECT_EQ(entries.entries(), 1) << "never caught";
    EXPECT_GT(furthest, 90) << "the goal did not go with the fugitive";
    const Vec3 caught_at = player().transform().position();
    EXPECT_LT(glm::length(caught_at - goal.transform().position()), 7);
}

}  // namespace
}  // namespace qv::game
