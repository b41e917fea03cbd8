// The engine's per-frame costs: component updates against a bare loop of virtual calls,
// routines waiting, bringing a large scene up and taking many roots down. The goals are kept in
// the table of tools/bench, which checks them; in words (release build): a frame of 10,000
// components within 1.5 times the bare loop; 10,000 waiting routines under 50 us a frame; a
// scene of 2,000 objects loaded in under 10 ms. Most of a load is the JSON library reading and
// freeing the document; the breakdown benchmarks below show the parts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"
#include "engine/scene/runtime_options.h"
#include "engine/scene/scene_loader.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace qv;

// The least a game component does in a frame.
class Spinner : public Component {
public:
    float angle = 0;
    float speed = 90;
    void update() override { angle += speed * 0.016f; }
    Routine wait_long() { co_await seconds(1e9); }
    static void bind(Binder<Spinner>& b) { b.field("speed", &Spinner::speed); }
};
QV_COMPONENT(Spinner);

using test_support::TempFolder;

// 10,000 objects of one Spinner each, up and started.
struct SpinnerWorld {
    TempFolder data;
    Runtime rt{{.data_dir = data.path()}};
    std::vector<Spinner*> spinners;

    explicit SpinnerWorld(int count) {
        auto scene = std::make_unique<Scene>("Bench");
        for (int i = 0; i < count; ++i) {
            Object& o = scene->create_object("Spinner " + std::to_string(i));
            spinners.push_back(&o.add_component<Spinner>());
        }
        rt.enter_scene(std::move(scene));
        rt.frame(1.0 / 60);
    }
};

void BM_FrameOfActiveComponents(benchmark::State& state) {
    SpinnerWorld world(static_cast<int>(state.range(0)));
    for (auto _ : state) world.rt.frame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameOfActiveComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The floor: one virtual update per component, nothing else.
void BM_BareVirtualUpdateLoop(benchmark::State& state) {
    SpinnerWorld world(static_cast<int>(state.range(0)));
    std::vector<Component*> list(world.spinners.begin(), world.spinners.end());
    for (auto _ : state) {
        for (Component* c : list) c->update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareVirtualUpdateLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FrameWithWaitingRoutines(benchmark::State& state) {
    SpinnerWorld world(static_cast<int>(state.range(0)));
    for (Spinner* s : world.spinners) {
        s->set_enabled(false);  // the routines alone
        s->start_routine(s->wait_long());
    }
    world.rt.frame(1.0 / 60);
    for (auto _ : state) world.rt.frame(1.0 / 60);
    state.counters["routines"] = static_cast<double>(world.rt.scheduler().routine_count());
}
BENCHMARK(BM_FrameWithWaitingRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A scene file like the game's levels: objects with a transform, a few components with fields
// and references, some children.
nlohmann::json big_scene(int objects) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < objects / 2; ++i) {
        std::string name = "Prop " + std::to_string(i);
        list.push_back({{"name", name},
                        {"position", {i, 0, i * 2}},
                        {"rotation", {0, i % 360, 0}},
                        {"components",
                         {{{"type", "MeshRenderer"}, {"mesh", "box"}},
                          {{"type", "Spinner"}, {"speed", 45.5}}}},
                        {"children",
                         {{{"name", "Label"},
                           {"active", i % 3 != 0},
                           {"components",
                            {{{"type", "Text"}, {"text", "Coins: " + std::to_string(i)}},
                             {{"type", "Button"},
                              {"onClick",
                               {{{"target", ".."},
                                 {"component", "GameObject"},
                                 {"op", "SetActive"},
                                 {"arg", false}}}}}}}}}}});
    }
    return {{"objects", list}};
}

struct BigContent {
    TempFolder content;
    TempFolder data;
    std::unique_ptr<Runtime> rt;
    BigContent() {
        std::filesystem::create_directories(content.path() / "scenes");
        std::ofstream(content.path() / "build.json") << R"({"scenes": ["Empty", "Big"]})";
        std::ofstream(content.path() / "scenes/Empty.json") << R"({"objects": []})";
        std::ofstream(content.path() / "scenes/Big.json") << big_scene(2000).dump(2);
        rt = std::make_unique<Runtime>(
            RuntimeOptions{.content_dir = content.path(), .data_dir = data.path()});
        rt->load_build_list();
    }
};

// Read, parse, build and bring up: what a scene switch does for the new scene. Taking the old
// one down is left out of the timing.
void BM_LoadSceneOf2000Objects(benchmark::State& state) {
    BigContent c;
    Runtime& rt = *c.rt;
    for (auto _ : state) {
        auto scene = rt.loader().load_file(rt.scene_file("Big"), "Big");
        rt.enter_scene(std::move(scene));
        state.PauseTiming();
        rt.enter_scene(std::make_unique<Scene>("Empty"));
        state.ResumeTiming();
    }
    state.counters["objects"] = 2000;
}
BENCHMARK(BM_LoadSceneOf2000Objects)->Unit(benchmark::kMillisecond);

// The game's own largest level scene, as the level loads it.
void BM_LoadGameLevelScene(benchmark::State& state) {
    auto content = std::filesystem::path(QV_SOURCE_DIR) / "content";
    if (!std::filesystem::exists(content / "scenes/GamPlayPoliceCars.json")) {
        state.SkipWithError("content/scenes/GamPlayPoliceCars.json is missing");
        return;
    }
    TempFolder data;
    Runtime rt({.content_dir = content, .data_dir = data.path()});
    rt.load_build_list();
    std::size_t objects = 0;
    for (auto _ : state) {
        auto scene = rt.loader().load_file(rt.scene_file("GamPlayPoliceCars"), "GamPlayPoliceCars");
        state.PauseTiming();
        objects = 0;
        for (auto& r : scene->roots()) r->walk([&](Object&) { ++objects; });
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_LoadGameLevelScene)->Unit(benchmark::kMillisecond);

// The same scene's parts, to see where the time goes.
void BM_LoadScene_ParseOnly(benchmark::State& state) {
    BigContent c;
    for (auto _ : state) benchmark::DoNotOptimize(SceneLoader::read_json(c.rt->scene_file("Big")));
}
BENCHMARK(BM_LoadScene_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_LoadScene_BuildOnly(benchmark::State& state) {
    BigContent c;
    auto doc = SceneLoader::read_json(c.rt->scene_file("Big"));
    for (auto _ : state) benchmark::DoNotOptimize(c.rt->loader().load_json(doc, "Big", "Big"));
}
BENCHMARK(BM_LoadScene_BuildOnly)->Unit(benchmark::kMillisecond);

void BM_LoadScene_BringUpOnly(benchmark::State& state) {
    BigContent c;
    Runtime& rt = *c.rt;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = rt.loader().load_file(rt.scene_file("Big"), "Big");
        state.ResumeTiming();
        rt.enter_scene(std::move(scene));
        state.PauseTiming();
        rt.enter_scene(std::make_unique<Scene>("Empty"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadScene_BringUpOnly)->Unit(benchmark::kMillisecond);

void BM_UnloadSceneOf2000Objects(benchmark::State& state) {
    BigContent c;
    Runtime& rt = *c.rt;
    for (auto _ : state) {
        state.PauseTiming();
        rt.enter_scene(rt.loader().load_file(rt.scene_file("Big"), "Big"));
        state.ResumeTiming();
        rt.enter_scene(std::make_unique<Scene>("Empty"));
    }
}
BENCHMARK(BM_UnloadSceneOf2000Objects)->Unit(benchmark::kMillisecond);

// Teardown of N roots, each with a component holding a waiting routine and a scheduled call:
// unloading a scene of them, and destroying them all in one frame. Goals: 30,000 under 30 ms,
// and the cost per root at 30,000 within 1.5 times the cost at 1,000 (the per_root_s counter).
struct RootsWithRoutines {
    TempFolder data;
    Runtime rt{{.data_dir = data.path()}};
    explicit RootsWithRoutines(int count) {
        auto scene = std::make_unique<Scene>("Bench");
        for (int i = 0; i < count; ++i)
            scene->create_object("Root " + std::to_string(i)).add_component<Spinner>();
        rt.enter_scene(std::move(scene));
        for (Spinner* s : rt.find_components<Spinner>()) {
            s->start_routine(s->wait_long());
            s->invoke(1e9, [] {});
        }
        rt.frame(1.0 / 60);
    }
};

void teardown_counters(benchmark::State& state) {
    state.SetComplexityN(state.range(0));
    state.counters["per_root_s"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_UnloadRootsWithRoutines(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<RootsWithRoutines>(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        world->rt.enter_scene(std::make_unique<Scene>("Empty"));
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    teardown_counters(state);
}
BENCHMARK(BM_UnloadRootsWithRoutines)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_DestroyRootsWithRoutinesInOneFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<RootsWithRoutines>(static_cast<int>(state.range(0)));
        for (Object* r : world->rt.roots()) r->destroy();
        state.ResumeTiming();
        world->rt.frame(1.0 / 60);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    teardown_counters(state);
}
BENCHMARK(BM_DestroyRootsWithRoutinesInOneFrame)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
