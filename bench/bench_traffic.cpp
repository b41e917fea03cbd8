// A career level with the traffic at the most the budget allows (20 cars) and a fugitive on the
// run, the player's car chasing it. Goals (release build):
//   - a physics step (1/60 s) of that level: under 0.5 ms;
//   - the game's own work in a frame, the frame less its physics steps: under 1 ms;
//   - the level played headless at 60 frames a second: at least 500 times real time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

#include "apps/common/game_app.h"
#include "engine/physics/car_controller.h"
#include "engine/physics/physics_system.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_loader.h"
#include "game/gameplay/fugitive.h"
#include "game/gameplay/traffic.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace qv;

const std::filesystem::path kContent = std::filesystem::path(QV_SOURCE_DIR) / "content";
constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kLevel = "CareerLevel6";

// The content with career level 6's traffic raised to 20 cars, both ways on its avenues, a
// fugitive 40 m ahead of the player, and its timer given an hour, so the chase never times out.
class BusyContent {
public:
    BusyContent() {
        std::filesystem::copy(kContent, dir_.path() / "content",
                              std::filesystem::copy_options::recursive);
        const auto file = content() / "prefabs" / "levels" / (std::string(kLevel) + ".json");
        std::ifstream in(file);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto swap = [&](const std::string& from, const std::string& to) {
            const auto at = text.find(from);
            if (at == std::string::npos) throw std::runtime_error(file.string() + " has no " + from);
            text.replace(at, from.size(), to);
        };
        swap(R"("density": 1.2)", R"("density": 10, "maxCars": 20)");
        // Whatever the level's own timer says.
        const std::regex timer(R"("starttingTime": [0-9.]+)");
        if (!std::regex_search(text, timer))
            throw std::runtime_error(file.string() + " has no timer");
        text = std::regex_replace(text, timer, R"("starttingTime": 3600)");
        swap(R"("children": [)", R"("children": [
  {"prefab": "FugitiveCar", "name": "Fugitive", "position": [0, 0.45, 40],
   "components": [{"type": "Fugitive", "speedKmh": 60}]},)");
        std::ofstream(file) << text;
    }
    std::filesystem::path content() const { return dir_.path() / "content"; }
    std::filesystem::path data() const { return dir_.path() / "data"; }

private:
    test_support::TempFolder dir_{"qv-bench-traffic"};
};

// The level brought up as the menu leaves it, the player's car on the gas behind the fugitive.
class Chase {
public:
    explicit Chase(const BusyContent& c) : app_(options(c)) {
        Runtime& r = rt();
        r.prefs().set_string("Mode", "PoliceCarMode");
        r.prefs().set_int("LevelIndex", 6);
        r.load_build_list();
        const std::string name = "GamPlayPoliceCars";
        auto scene = r.loader().load_file(r.scene_file(name), name);
        scene->set_build_index(r.build_index_of(name));
        r.enter_scene(std::move(scene));
        r.run_frames(1, kFrame);
        const std::string level = std::string("Levels/") + kLevel;
        auto* traffic = r.find_object(level + "/Traffic");
        if (!traffic || traffic->get_component<game::Traffic>()->car_count() != 20)
            throw std::runtime_error("the level has not its 20 cars of traffic");
        fugitive_ = r.find_object(level + "/Fugitive")->ref();
        r.run_for(6.5, kFrame);  // the objective panel
        r.input().set_axis("Vertical", 0.7f);
        r.run_for(3, kFrame);  // under way, the fugitive fleeing
        if (!fugitive_.get()->get_component<game::Fugitive>()->fleeing())
            throw std::runtime_error("the fugitive did not flee");
    }
    Runtime& rt() { return app_.runtime(); }
    float fugitive_kmh() const {
        return fugitive_.get()->get_component<CarController>()->speed_kmh();
    }

private:
    static app::AppOptions options(const BusyContent& c) {
        app::AppOptions o;
        o.content_dir = c.content();
        o.data_dir = c.data();
        return o;
    }
    app::GameApp app_;
    Ref<Object> fugitive_;
};

// CPU time of this thread, which other work on a shared machine does not stretch.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_TrafficPhysicsStep(benchmark::State& state) {
    try {
        BusyContent content;
        Chase chase(content);
        Runtime& rt = chase.rt();
        PhysicsSystem& physics = *rt.physics();
        // A frame between steps keeps every driver at its wheel; only the steps are timed.
        for (auto _ : state) {
            state.PauseTiming();
            rt.frame(kFrame);
            state.ResumeTiming();
            physics.step(PhysicsSystem::kFixedStep);
        }
        state.counters["fugitive_kmh"] = chase.fugitive_kmh();
        state.SetLabel("career level 6, 20 traffic cars, a fugitive and the player's car");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_TrafficPhysicsStep)->Unit(benchmark::kMicrosecond);

// The game's own work in a frame (every update, the traffic's, the pilots', the HUD's), apart
// from the world's step, and a whole frame with its step.
void BM_TrafficFrameGameWork(benchmark::State& state) {
    try {
        BusyContent content;
        Chase chase(content);
        // Frames of 1/120 s: every other one finds a physics step due. Those without show the
        // game's own work; those with, the whole frame.
        double frame_with = 0, frame_without = 0;
        long long with = 0, without = 0;
        Runtime& rt = chase.rt();
        PhysicsSystem& physics = *rt.physics();
        for (auto _ : state) {
            const long long before = physics.steps_taken();
            const double a = thread_seconds();
            rt.frame(kFrame / 2);
            const double spent = thread_seconds() - a;
            if (physics.steps_taken() == before) {
                frame_without += spent;
                ++without;
            } else {
                frame_with += spent;
                ++with;
            }
        }
        if (without > 0) state.counters["game_us"] = frame_without / static_cast<double>(without) * 1e6;
        if (with > 0) state.counters["frame_us"] = frame_with / static_cast<double>(with) * 1e6;
        state.counters["fugitive_kmh"] = chase.fugitive_kmh();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_TrafficFrameGameWork)->Unit(benchmark::kMicrosecond);

// Sixty seconds of the chase, frame by frame, as the simulator plays it.
void BM_TrafficChasePlayed60s(benchmark::State& state) {
    const double kSeconds = 60;
    try {
        BusyContent content;
        for (auto _ : state) {
            state.PauseTiming();
            auto chase = std::make_unique<Chase>(content);
            state.ResumeTiming();
            chase->rt().run_for(kSeconds, kFrame);
            state.PauseTiming();
            chase.reset();
            state.ResumeTiming();
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["x_realtime"] = benchmark::Counter(
        kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TrafficChasePlayed60s)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
