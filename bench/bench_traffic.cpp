// A career level with the most traffic a level may have (20 cars) and a suspect on the run, the
// player's car chasing it. Goals (release build):
//   - a physics step (1/60 s) of that level: under 0.5 ms;
//   - the game's own work in a frame, the frame less its physics steps: under 1 ms;
//   - the level played headless at 60 frames a second: at least 500 times real time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "apps/common/game_app.h"
#include "engine/physics/car_controller.h"
#include "engine/physics/physics_system.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_loader.h"
#include "game/gameplay/suspect.h"
#include "game/gameplay/traffic.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace qv;

const std::filesystem::path kContent = std::filesystem::path(QV_SOURCE_DIR) / "content";
constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kLevel = "CareerLevel3";

// The content with career level 3 given 20 cars of traffic both ways and a suspect 40 m ahead.
class BusyContent {
public:
    BusyContent() {
        std::filesystem::copy(kContent, dir_.path() / "content",
                              std::filesystem::copy_options::recursive);
        const auto file = content() / "prefabs" / "levels" / (std::string(kLevel) + ".json");
        std::ifstream in(file);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::string anchor = "\"children\": [";
        const auto at = text.find(anchor);
        if (at == std::string::npos) throw std::runtime_error(file.string() + " has no children");
        text.insert(at + anchor.size(), R"(
  {"name": "Traffic", "components": [
    {"type": "Traffic", "lanes": ["with", "against"], "density": 10, "maxCars": 20, "seed": 1}]},
  {"prefab": "SuspectCar", "name": "Suspect", "position": [0, 0.45, 40],
   "components": [{"type": "Suspect", "speedKmh": 60}]},)");
        std::ofstream(file) << text;
    }
    std::filesystem::path content() const { return dir_.path() / "content"; }
    std::filesystem::path data() const { return dir_.path() / "data"; }

private:
    test_support::TempFolder dir_{"qv-bench-traffic"};
};

// The level brought up as the menu leaves it, the player's car on the gas behind the suspect.
class Chase {
public:
    explicit Chase(const BusyContent& c) : app_(options(c)) {
        Runtime& r = rt();
        r.prefs().set_string("Mode", "PoliceCarMode");
        r.prefs().set_int("LevelIndex", 3);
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
        suspect_ = r.find_object(level + "/Suspect")->ref();
        r.run_for(6.5, kFrame);  // the objective panel
        r.input().set_axis("Vertical", 0.7f);
        r.run_for(3, kFrame);  // under way, the suspect fleeing
        if (!suspect_.get()->get_component<game::Suspect>()->fleeing())
            throw std::runtime_error("the suspect did not flee");
    }
    Runtime& rt() { return app_.runtime(); }
    float suspect_kmh() const {
        return suspect_.get()->get_component<CarController>()->speed_kmh();
    }

private:
    static app::AppOptions options(const BusyContent& c) {
        app::AppOptions o;
        o.content_dir = c.content();
        o.data_dir = c.data();
        return o;
    }
    app::GameApp app_;
    Ref<Object> suspect_;
};

void BM_TrafficPhysicsStep(benchmark::State& state) {
    try {
        BusyContent content;
        Chase chase(content);
        PhysicsSystem& physics = *chase.rt().physics();
        for (auto _ : state) physics.step(PhysicsSystem::kFixedStep);
        state.counters["suspect_kmh"] = chase.suspect_kmh();
        state.SetLabel("career level 3, 20 traffic cars, a suspect and the player's car");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_TrafficPhysicsStep)->Unit(benchmark::kMicrosecond);

// A whole frame, and the same frame less its one physics step, timed apart within it.
void BM_TrafficFrameGameWork(benchmark::State& state) {
    try {
        BusyContent content;
        Chase chase(content);
        Runtime& rt = chase.rt();
        PhysicsSystem& physics = *rt.physics();
        double frame_s = 0, physics_s = 0;
        for (auto _ : state) {
            const auto a = std::chrono::steady_clock::now();
            rt.frame(kFrame);
            const auto b = std::chrono::steady_clock::now();
            frame_s += std::chrono::duration<double>(b - a).count();
            // One more step alone, as the frame took one: what the world costs of that frame.
            const auto c = std::chrono::steady_clock::now();
            physics.step(PhysicsSystem::kFixedStep);
            physics_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - c).count();
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["frame_us"] = frame_s / n * 1e6;
        state.counters["physics_us"] = physics_s / n * 1e6;
        state.counters["game_us"] = (frame_s - physics_s) / n * 1e6;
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
