#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/physics/box_collider.h"
#include "engine/physics/bullet_physics.h"
#include "engine/physics/car_controller.h"
#include "engine/physics/ramp_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/scene/runtime_options.h"

namespace {

using namespace qv;

// A level as the game builds one: the ground, 200 static pieces (road tiles, kerbs, walls and
// ramps under a level object), one car going round in circles among them, and 20 triggers (coins
// along its way and a goal).
class Level {
public:
    explicit Level(int pieces = 200, int self_driven = 0) {
        rt_.set_physics(make_bullet_physics(rt_));
        rt_.enter_scene(std::make_unique<Scene>("Bench"));
        Object& ground = rt_.create_object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<BoxCollider>().size = {600, 1, 600};

        Object& level = rt_.create_object("Level 1");
        for (int i = 0; i < pieces; ++i) {
            const float x = static_cast<float>(i % 20) * 14.f - 133.f;
            const float z = static_cast<float>(i / 20) * 14.f + 40.f;
            Object& piece = rt_.create_object("Piece", &level);
            piece.transform().set_position({x, 0.4f, z});
            piece.transform().set_euler_angles({0, static_cast<float>(i * 37 % 90), 0});
            if (i % 10 == 0)
                piece.add_component<RampCollider>().size = {5, 2, 8};
            else
                piece.add_component<BoxCollider>().size = {i % 3 == 0 ? 10.f : 1.f, 0.8f, 6};
        }
        for (int i = 0; i < 20; ++i) {
            Object& coin = rt_.create_object("Coin", &level);
            const float a = static_cast<float>(i) * 0.314f;
            coin.transform().set_position({18.f * std::sin(a), 1, 18.f * std::cos(a) - 18.f});
            auto& s = coin.add_component<SphereCollider>();
            s.radius = 0.8f;
            s.isTrigger = true;
        }

        Object& car = rt_.create_object("Car");
        car.tag = "Player";
        car.transform().set_position({0, 0.5f, 0});
        car.add_component<CarController>().topSpeedKmh = 60;
        // Other cars driving circles of their own on the open ground, in rows clear of one
        // another and of the pieces: as many as a busy level's traffic, each on its own inputs.
        for (int i = 0; i < self_driven; ++i) {
            Object& other = rt_.create_object("Traffic");
            other.transform().set_position({static_cast<float>(i % 10) * 40.f - 200.f, 0.5f,
                                            -100.f - static_cast<float>(i / 10) * 60.f});
            auto& c = other.add_component<CarController>();
            c.topSpeedKmh = 50;
            c.selfDriven = true;
            c.set_inputs({.throttle = 0.8f, .steer = 0.6f});
        }
        rt_.input().set_axis("Vertical", 1);
        rt_.input().set_axis("Horizontal", 0.6f);
        rt_.run_for(3);  // under way before the clock starts
    }
    PhysicsSystem& physics() { return *rt_.physics(); }
    float car_speed_kmh() const {
        return rt_.find_object("Car")->get_component<CarController>()->speed_kmh();
    }
    Runtime& runtime() { return rt_; }

private:
    Runtime rt_;
};

void BM_PhysicsStepLevel(benchmark::State& state) {
    Level level;
    PhysicsSystem& physics = level.physics();
    for (auto _ : state) physics.step(PhysicsSystem::kFixedStep);
    // The car was driving all along, not parked asleep.
    state.counters["car_kmh"] = level.car_speed_kmh();
    state.SetLabel("ground + 200 static pieces + 1 car + 20 triggers, one 1/60 s step");
}
BENCHMARK(BM_PhysicsStepLevel)->Unit(benchmark::kMicrosecond);

// The same level with 21 more cars driving (a level's 20 cars of traffic and a fugitive), all
// on their wheels in the world at once. Goal: under 0.5 ms a step.
void BM_PhysicsStepTwentyTrafficCars(benchmark::State& state) {
    Level level(200, 21);
    PhysicsSystem& physics = level.physics();
    for (auto _ : state) physics.step(PhysicsSystem::kFixedStep);
    int moving = 0;
    level.runtime().for_each_live<CarController>(
        [&](CarController& c) { moving += std::fabs(c.speed_kmh()) > 20; });
    state.counters["cars_moving"] = moving;
    state.SetLabel("ground + 200 static pieces + 22 cars + 20 triggers, one 1/60 s step");
}
BENCHMARK(BM_PhysicsStepTwentyTrafficCars)->Unit(benchmark::kMicrosecond);

// What static pieces cost a step when nothing moves them: their poses are taken again only when
// they move, so ten times the pieces should cost little more. Goal: under 100 us a step.
void BM_PhysicsStepStaticPieces(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    PhysicsSystem& physics = level.physics();
    for (auto _ : state) physics.step(PhysicsSystem::kFixedStep);
    state.counters["pieces"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PhysicsStepStaticPieces)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A level's static pieces leaving with their scene: each leaves the world on its own.
void BM_UnloadStaticPieces(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto rt = std::make_unique<Runtime>();
        rt->set_physics(make_bullet_physics(*rt));
        auto scene = std::make_unique<Scene>("Bench");
        for (int i = 0; i < state.range(0); ++i) {
            Object& piece = scene->create_object("Piece");
            piece.transform().set_position({static_cast<float>(i % 100) * 3.f, 0,
                                            static_cast<float>(i / 100) * 3.f});
            piece.add_component<BoxCollider>();
        }
        rt->enter_scene(std::move(scene));
        rt->frame(1.0 / 60);
        state.ResumeTiming();
        rt->enter_scene(std::make_unique<Scene>("Empty"));
        state.PauseTiming();
        rt.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UnloadStaticPieces)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The same world inside a whole frame of the runtime, for scale.
void BM_FrameOfLevel(benchmark::State& state) {
    Level level;
    Runtime& rt = level.runtime();
    for (auto _ : state) rt.frame(1.0 / 60.0);
}
BENCHMARK(BM_FrameOfLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
