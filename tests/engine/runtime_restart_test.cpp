#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "engine/prefs/preferences.h"
#include "engine/scene/runtime.h"
#include "tests/engine/engine_test_support.h"
#include "engine/scene/runtime_options.h"

namespace qv {
namespace {

// How a run of the app ends, and what of its preference writes the next run finds.
struct EndCase {
    std::string name;
    std::function<void(Runtime&)> before_end;  // after "Early" is written, before "Late"
    bool orderly;                              // shutdown (quit) rather than killed
    bool early_survives;
    bool late_survives;
    friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
};

class RuntimeRestartTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(RuntimeRestartTest, OnlyWhatWasFlushedOutlivesAKilledRun) {
    const EndCase& c = GetParam();
    engine_test::TempDir data;
    {
        Runtime rt({.data_dir = data.path()});
        rt.prefs().set_int("Early", 1);
        rt.run_frames(2);
        c.before_end(rt);
        rt.prefs().set_string("Late", "lost unless flushed");
        rt.run_frames(2);
        if (c.orderly)
            rt.shutdown();
        else
            rt.abandon();
    }
    Runtime next({.data_dir = data.path()});
    EXPECT_EQ(next.prefs().has_key("Early"), c.early_survives);
    EXPECT_EQ(next.prefs().has_key("Late"), c.late_survives);
    if (c.early_survives) {
        EXPECT_EQ(next.prefs().get_int("Early"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RuntimeRestartTest,
    ::testing::Values(
        EndCase{"KilledWithoutAFlush", [](Runtime&) {}, false, false, false},
        EndCase{"KilledAfterAFlush", [](Runtime& rt) { rt.prefs().flush(); }, false, true, false},
        // Going to the background makes the flushed state durable before the app can be killed.
        EndCase{"KilledInTheBackground", [](Runtime& rt) { rt.set_paused(true); }, false, true,
                false},
        EndCase{"Quit", [](Runtime&) {}, true, true, true}),
    [](const auto& info) { return info.param.name; });

TEST(RuntimeRestartTraceTest, EveryFlushIsTraced) {
    engine_test::TempDir data;
    std::vector<nlohmann::json> lines;  // outlives the runtime, which traces its last flush
    Runtime rt({.data_dir = data.path()});
    rt.trace_sink = [&](const nlohmann::json& l) { lines.push_back(l); };
    rt.run_frames(3);
    rt.prefs().set_int("Coins", 10);
    rt.prefs().flush();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["kind"], "prefs");
    EXPECT_EQ(lines[0]["frame"], 3);
    EXPECT_EQ(lines[0]["flush"], 1);
}

// A runtime given no data folder keeps its preferences in a temporary one, and says so once: on
// the log, with the folder, and on the trace.
TEST(RuntimeRestartTraceTest, PreferencesWithoutADataFolderSayWhereTheyAre) {
    std::vector<nlohmann::json> lines;
    Runtime rt;
    rt.trace_sink = [&](const nlohmann::json& l) { lines.push_back(l); };
    const auto folder = rt.prefs().file().parent_path();
    rt.prefs().set_int("Coins", 1);
    rt.prefs();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["kind"], "prefs");
    EXPECT_EQ(lines[0]["temporary_folder"], folder.string());
    int said = 0;
    for (const auto& l : rt.log().lines())
        if (l.find("no data folder given; kept in " + folder.string()) != std::string::npos) ++said;
    EXPECT_EQ(said, 1);
    rt.shutdown();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qv
