#include <benchmark/benchmark.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/prefs/preferences.h"
#include "tests/support/temp_folder.h"

namespace {

using qv::test_support::TempFolder;

// Benchmarks write where the player's data would go: a real disk, so that fsync costs what it
// costs. QV_BENCH_DIR picks another folder. Without a folder the benchmark is skipped, saying why.
std::unique_ptr<TempFolder> bench_folder(benchmark::State& state) {
    const char* base = std::getenv("QV_BENCH_DIR");
    try {
        return std::make_unique<TempFolder>(
            "qv-bench-prefs", base ? std::filesystem::path(base) : std::filesystem::current_path());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
}

const std::string kKeys[20] = {"Coins",
                               "Mode",
                               "LevelIndex",
                               "levelsUnlocked1",
                               "levelsUnlocked2",
                               "levelsUnlocked3",
                               "ModeUnlocked",
                               "ModeUnlocked2",
                               "Rewarded",
                               "Rewards_Skins",
                               "UnlockedItems",
                               "QualitySettings",
                               "car_material",
                               "car_materials",
                               "WheelSelection",
                               "NUMBERPLATE",
                               "selectedCarColor",
                               "volume",
                               "sensitivity",
                               "music"};

void set_twenty(qv::Preferences& prefs, int i) {
    for (int k = 0; k < 10; ++k) prefs.set_int(kKeys[k], i + k);
    for (int k = 10; k < 17; ++k) prefs.set_string(kKeys[k], "ObjectUnlocked3,ObjectUnlocked");
    for (int k = 17; k < 20; ++k) prefs.set_float(kKeys[k], 0.25f * static_cast<float>(i + k));
}

// What a button handler pays on the main thread: twenty writes and a flush. The writer thread is
// busy putting earlier snapshots on disk meanwhile, as it would be in the game.
void BM_MainThreadSetTwentyKeysAndFlush(benchmark::State& state) {
    const auto folder = bench_folder(state);
    if (!folder) return;
    qv::Log log;
    qv::Preferences prefs(*folder / "prefs.json", log);
    int i = 0;
    for (auto _ : state) {
        set_twenty(prefs, ++i);
        prefs.flush();
    }
    prefs.wait_idle();
    state.counters["failed_flushes"] = static_cast<double>(prefs.failed_flush_count());
}
BENCHMARK(BM_MainThreadSetTwentyKeysAndFlush);

// The writer's durable replace (encode, write the temporary file, fsync, rename, fsync the
// folder), measured as a flush followed by waiting for it.
void BM_DurableWriteWithFsync(benchmark::State& state) {
    const auto folder = bench_folder(state);
    if (!folder) return;
    qv::Log log;
    qv::Preferences prefs(*folder / "prefs.json", log);
    int i = 0;
    for (auto _ : state) {
        set_twenty(prefs, ++i);
        prefs.flush();
        prefs.wait_idle();
    }
    state.counters["failed_flushes"] = static_cast<double>(prefs.failed_flush_count());
}
BENCHMARK(BM_DurableWriteWithFsync)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
