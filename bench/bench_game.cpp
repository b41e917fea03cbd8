// The game itself, headless, with the real content. Goals (release build):
//   - a level (GamPlayPoliceCars, career level 1) driven for 180 s of game time at 60 frames a
//     second with physics: at least 500 times faster than real time, under 360 ms;
//   - the road of a fresh install from the first scene to the second level: consent, splash,
//     menu, career level 1 chosen, the level driven to its goal, the countdown, level 2 up;
//   - each scene file read and built: under 3 ms, both with a fresh loader that reads the scene
//     cache (a scene's first load in a run) and with the runtime's loader, whose prefabs are
//     already expanded; the first load of all, with no cache, is measured beside them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "apps/common/game_app.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/runtime.h"
#include "engine/scene/runtime_options.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/ui.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace qv;

const std::filesystem::path kContent = std::filesystem::path(QV_SOURCE_DIR) / "content";
constexpr double kFrame = 1.0 / 60.0;

using test_support::TempFolder;

// A run of the game driven the way the simulator's scripts drive it. A step that does not find
// the game where the road expects it throws, so a benchmark never times a game gone astray.
class Play {
public:
    explicit Play(const std::filesystem::path& data_dir) : app_(options(data_dir)) {}

    Runtime& rt() { return app_.runtime(); }
    app::GameApp& app() { return app_; }

    void wait(double seconds) {
        const double until = rt().clock().unscaled_time() + seconds - Clock::kEpsilon;
        while (rt().clock().unscaled_time() < until) rt().frame(kFrame);
    }
    void frames(int n) { rt().run_frames(n, kFrame); }
    void hold(std::vector<std::pair<const char*, float>> axes, double seconds) {
        for (auto& [name, value] : axes) rt().input().set_axis(name, value);
        wait(seconds);
        for (auto& [name, value] : axes) rt().input().set_axis(name, 0.f);
    }
    void drive(float vertical, float horizontal, double seconds) {
        hold({{"Vertical", vertical}, {"Horizontal", horizontal}}, seconds);
    }
    void brake(double seconds) { hold({{"Brake", 1.f}}, seconds); }

    // A tap on a button runs what the content bound to its click.
    void tap(const char* name) {
        Object& o = object(name);
        Button* b = o.get_component<Button>();
        if (!b || !b->click())
            throw std::runtime_error(std::string("the tap on ") + name + " was not taken");
    }
    Object& object(const char* name) {
        Object* o = rt().find_object(name);
        if (!o) throw std::runtime_error(std::string("no object ") + name);
        return *o;
    }
    void expect_scene(const char* name) {
        if (rt().active_scene_name() != name)
            throw std::runtime_error("the scene is " + rt().active_scene_name() + ", not " + name);
    }
    void expect_active(const char* name) {
        if (!object(name).active_in_hierarchy())
            throw std::runtime_error(std::string(name) + " is not active");
    }
    void expect_pref(const char* key, int value) {
        if (rt().prefs().get_int(key, -1) != value)
            throw std::runtime_error(std::string("the pref ") + key + " is not " +
                                     std::to_string(value));
    }

private:
    static app::AppOptions options(const std::filesystem::path& data_dir) {
        app::AppOptions o;
        o.content_dir = kContent;
        o.data_dir = data_dir;
        return o;
    }

    app::GameApp app_;
};

// ------------------------------------------------------------------------------- a level

// Career level 1 brought up directly, as the menu leaves it: the mode and level chosen.
void enter_level(Play& p) {
    Runtime& rt = p.rt();
    rt.prefs().set_string("Mode", "PoliceCarMode");
    rt.prefs().set_int("LevelIndex", 1);
    rt.load_build_list();
    const std::string name = "GamPlayPoliceCars";
    auto scene = rt.loader().load_file(rt.scene_file(name), name);
    scene->set_build_index(rt.build_index_of(name));
    rt.enter_scene(std::move(scene));
    p.frames(1);  // the level manager shows the chosen level when it starts
    p.expect_active("Levels/CareerLevel1");
}

// The car is driven up and down the high street for the whole time, short of the goal: ahead
// until it is 80 m down the road, a brake, back until it is near its start, a brake; the wheel
// turned a little one way or the other. Returns how far from its start the car got.
double drive_level(Play& p, double seconds, const Ref<Object>& car) {
    auto position = [&] {
        Object* o = car.get();
        if (!o) throw std::runtime_error("the player's car is gone (the level ended?)");
        return o->transform().position();
    };
    const Vec3 from = position();
    double farthest = 0;
    p.wait(6.5);  // the objective panel
    double left = seconds - 6.5;
    bool ahead = true;
    for (int leg = 0; left > 0; ++leg) {
        const double d = std::min(left, 0.5);
        const float steer = leg % 8 < 4 ? 0.1f : -0.1f;
        const double along = position().z - from.z;
        if (ahead && along > 30) {
            ahead = false;
            p.brake(d);
        } else if (!ahead && along < 20) {
            ahead = true;
            p.brake(d);
        } else {
            p.drive(ahead ? 1.f : -1.f, ahead ? steer : -steer, d);
        }
        left -= d;
        farthest = std::max(farthest, static_cast<double>(glm::length(position() - from)));
    }
    return farthest;
}

void BM_LevelPlayed180s(benchmark::State& state) {
    const double kSeconds = 180;
    double farthest = 0;
    try {
        for (auto _ : state) {
            state.PauseTiming();
            auto data = std::make_unique<TempFolder>();
            auto play = std::make_unique<Play>(data->path());
            enter_level(*play);
            const Ref<Object> car = play->object("Levels/CareerLevel1/PlayerCar").ref();
            state.ResumeTiming();

            farthest = drive_level(*play, kSeconds, car);

            state.PauseTiming();
            play->expect_scene("GamPlayPoliceCars");
            play->expect_active("Levels/CareerLevel1");
            play.reset();
            data.reset();
            state.ResumeTiming();
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["game_s"] = kSeconds;
    state.counters["frames"] = kSeconds * 60;
    state.counters["car_far_m"] = farthest;  // the car really drove
    state.counters["x_realtime"] = benchmark::Counter(
        kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LevelPlayed180s)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// ------------------------------------------------------------------------------- the road to level
// 2

// The steps of content/play/GamPlayPoliceCars_level1.qvs from a fresh install (career level 1 is
// open from the start).
double road_to_level_two(Play& p) {
    p.app().start();
    p.wait(1.5);
    p.expect_scene("Splash");
    p.wait(10);
    p.expect_scene("MainMenu");
    p.wait(5);
    p.expect_active("Taptoplay");
    p.tap("TapToPlayButton");
    p.tap("PlayButton");
    p.tap("CareerModeButton");
    p.tap("CareerNextButton");
    p.expect_active("levelselectionmenu");
    p.tap("CareerLevelButton1");
    p.expect_pref("LevelIndex", 1);
    p.wait(7);
    p.expect_active("TapToPlayPanel");
    p.tap("StartButton");
    p.frames(2);
    p.expect_scene("GamPlayPoliceCars");
    p.expect_active("Levels/CareerLevel1");
    p.wait(6.5);
    p.expect_active("ControllerPanel");
    p.drive(1, 0, 8.0);
    p.brake(1);
    p.expect_active("YouWinPanel");
    p.expect_pref("levelsUnlocked2", 2);
    p.wait(6.5);
    p.wait(5);
    p.expect_pref("LevelIndex", 2);
    p.expect_scene("GamPlayPoliceCars");
    p.expect_active("Levels/CareerLevel2");
    return p.rt().clock().unscaled_time();
}

void BM_RoadToLevel2(benchmark::State& state) {
    double game_seconds = 0;
    try {
        for (auto _ : state) {
            state.PauseTiming();
            auto data = std::make_unique<TempFolder>();
            state.ResumeTiming();

            auto play = std::make_unique<Play>(data->path());
            game_seconds = road_to_level_two(*play);

            state.PauseTiming();
            play.reset();
            data.reset();
            state.ResumeTiming();
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["game_s"] = game_seconds;
    state.counters["x_realtime"] = benchmark::Counter(
        game_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoadToLevel2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// ------------------------------------------------------------------------------- loading scenes

// One runtime for the loads: its asset list and, for the warm loads, its loader.
struct LoadWorld {
    TempFolder data;
    Runtime rt{{.content_dir = kContent, .data_dir = data.path()}};
};

// How a scene load comes by its prefabs' expansions.
enum class Load {
    First,  // a fresh loader, no cache: a scene's first load after an install or a content change
    Cold,   // a fresh loader that reads its cache: a scene's first load in any later run
    Warm,   // the runtime's loader, which expanded them already: a restart, the next level
};

void load_scene(benchmark::State& state, const std::filesystem::path& file, Load how) {
    LoadWorld world;
    const std::string name = file.stem().string();
    const auto cache = world.data.path() / "scene-cache";
    std::size_t objects = 0;
    try {
        if (how == Load::Warm) world.rt.loader().load_file(file, name);  // reads the prefabs once
        if (how == Load::Cold) {
            SceneLoader writer(kContent, world.rt.assets());
            writer.use_cache(cache);
            writer.load_file(file, name);
        }
        for (auto _ : state) {
            std::unique_ptr<Scene> scene;
            // The game's loader outlives its loads, so a fresh one's end is not timed.
            std::unique_ptr<SceneLoader> fresh;
            if (how == Load::Warm) {
                scene = world.rt.loader().load_file(file, name);
            } else {
                fresh = std::make_unique<SceneLoader>(kContent, world.rt.assets());
                if (how == Load::Cold) fresh->use_cache(cache);
                scene = fresh->load_file(file, name);
                if (how == Load::Cold && fresh->last_cache_use() != "cache")
                    throw std::runtime_error("the load did not read the cache");
            }
            state.PauseTiming();
            objects = scene->roots().size();
            scene.reset();
            fresh.reset();
            state.ResumeTiming();
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["roots"] = static_cast<double>(objects);
    state.counters["file_kB"] = static_cast<double>(std::filesystem::file_size(file)) / 1024.0;
}

// The part of a load that is reading the JSON text alone, for comparison.
void read_scene_json(benchmark::State& state, const std::filesystem::path& file) {
    try {
        for (auto _ : state) benchmark::DoNotOptimize(SceneLoader::read_json(file));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// Every scene file of the content, found when the benchmark starts.
int register_scene_loads() {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(kContent / "scenes"))
        if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        for (auto [how, kind] : {std::pair{Load::First, "first/"}, std::pair{Load::Cold, "cold/"},
                                 std::pair{Load::Warm, "warm/"}}) {
            std::string label = std::string("BM_LoadScene/") + kind + f.stem().string();
            benchmark::RegisterBenchmark(label.c_str(), [f, how = how](benchmark::State& s) {
                load_scene(s, f, how);
            })->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("BM_LoadScene/json_only/" + f.stem().string()).c_str(),
                                     [f](benchmark::State& s) { read_scene_json(s, f); })
            ->Unit(benchmark::kMillisecond);
    }
    return static_cast<int>(files.size());
}
[[maybe_unused]] const int kSceneLoads = register_scene_loads();

}  // namespace
