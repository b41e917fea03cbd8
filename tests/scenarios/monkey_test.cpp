/*
 * Starts the simulator through run_sim with random-play arguments and judges each run by its exit
 * status and output text. The tests expect status 0 when the invariants held, 1 when a check
 * failed during play and 2 when the command line was refused. The fixture gives every test its own
 * data folder path, and what a test puts there beforehand decides what the run finds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/scenarios/sim_process.h"
#include "tests/support/temp_folder.h"

namespace {

using qv::scenario_test::run_sim;
using qv::scenario_test::SimResult;

const std::string kContent = QV_SOURCE_DIR "/content";

class MonkeyTest : public ::testing::Test {
protected:
    // Puts the content and data folders ahead of the caller's arguments, so a case lists only what
    // it varies.
    SimResult monkey(std::vector<std::string> args) {
        std::vector<std::string> all{"--content", kContent, "--data-dir", data().string()};
        all.insert(all.end(), args.begin(), args.end());
        return run_sim(all, work_.path());
    }
    // Only builds the path; the refusal tests rely on the fixture not creating this folder.
    std::filesystem::path data() const { return work_ / "data"; }

    qv::test_support::TempFolder work_{"qv-monkey"};
};

// A few minutes of random play on the real game hold every invariant and reach every scene.
TEST_F(MonkeyTest, BriefSoakHoldsEveryInvariantAndReachesEveryScene) {
    SimResult r = monkey({"--fresh", "--monkey", "1", "--minutes", "5"});
    EXPECT_EQ(r.exit_code, 0) << r.all();
    EXPECT_NE(r.out.find("all invariants held"), std::string::npos) << r.all();
    std::ifstream in(kContent + "/build.json");
    const auto build = nlohmann::json::parse(in);  // held: the loop walks a part of it
    for (const auto& scene : build["scenes"])
        EXPECT_NE(r.out.find(scene.get<std::string>()), std::string::npos) << scene << "\n"
                                                                           << r.all();
}

// The checks bite: a stored file that does not load fails the run, with the frame and why.
TEST_F(MonkeyTest, UnloadableStoredPreferencesFailTheRun) {
    // An ofstream does not create missing parent folders, so this must come before the two writes.
    std::filesystem::create_directories(data());
    std::ofstream(data() / ".quorvane-sim").put('\n');
    std::ofstream(data() / "prefs.json") << "{\"Coins\": [not json";
    // Unlike the soak, this passes no --fresh, as the run has to meet the stored file.
    SimResult r = monkey({"--monkey", "1", "--minutes", "0.1"});
    EXPECT_EQ(r.exit_code, 1) << r.all();
    EXPECT_NE(r.err.find("frame 0"), std::string::npos) << r.all();
    EXPECT_NE(r.err.find("unreadable"), std::string::npos) << r.all();
}

struct UsageCase {
    // Becomes the test name's suffix, so it must be unique and alphanumeric.
    const char* name;
    std::vector<std::string> args;
    // A fragment looked for in stderr, not the whole message.
    const char* message;
};

// Adds WithParamInterface because TestWithParam would bring in a second ::testing::Test base.
class MonkeyUsageTest : public MonkeyTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(MonkeyUsageTest, RefusedWithAClearMessage) {
    SimResult r = monkey(GetParam().args);
    EXPECT_EQ(r.exit_code, 2) << r.all();
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.all();
    EXPECT_FALSE(std::filesystem::exists(data())) << "a refused run touched the data folder";
}

INSTANTIATE_TEST_SUITE_P(
    Monkey, MonkeyUsageTest,
    ::testing::Values(
        UsageCase{"SeedNotANumber", {"--monkey", "x1", "--minutes", "1"}, "whole number"},
        UsageCase{"NoMinutes", {"--monkey", "1"}, "--monkey needs --minutes"},
        UsageCase{"MinutesWithoutMonkey", {"--minutes", "1", "script.qvs"}, "goes with --monkey"},
        UsageCase{"ZeroMinutes", {"--monkey", "1", "--minutes", "0"}, "above 0"},
        UsageCase{
            "MonkeyAndScript", {"--monkey", "1", "--minutes", "1", "a.qvs"}, "without a script"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
