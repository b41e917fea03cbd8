/*
 * Checks that the local analytics service records events in memory, in a file of one JSON object
 * per line and in the host trace, and that its dependency check answers later. Events are logged
 * through services().analytics and read back through local(), the data folder and host_.traces_of.
 * The file may fail without costing the other two records.
 */
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/local_services_fixture.h"

namespace qv::platform {
namespace {

using AnalyticsTest = LocalServicesTest;

// A line that isn't valid JSON makes parse throw and fails the test, while a missing file gives an
// empty list.
std::vector<nlohmann::json> read_lines(const std::filesystem::path& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST_F(AnalyticsTest, DependencyCheckContinuesLaterOnTheMainThread) {
    std::vector<DependencyStatus> seen;
    services().analytics.check_and_fix_dependencies([&](DependencyStatus s) { seen.push_back(s); });
    // Draining the queue isn't enough: the answer waits for the fixture's 1.0 second check time.
    host_.run_posted();
    EXPECT_TRUE(seen.empty());
    host_.advance(1.0);
    EXPECT_EQ(seen, std::vector<DependencyStatus>{DependencyStatus::Available});
}

TEST_F(AnalyticsTest, EventsGoToTheFileAndTheTraceAsGiven) {
    auto& a = services().analytics;
    a.log_event("MainMenu_Home");
    a.log_event("Fail_4", "Fail_4", "Fail_4");
    a.log_event("Level_Completed_Mode2_-3", "CompleteMode2_-3", "CompleteMode2_-3");

    const std::vector<AnalyticsEvent> expected{
        {"MainMenu_Home", std::nullopt, std::nullopt},
        {"Fail_4", "Fail_4", "Fail_4"},
        {"Level_Completed_Mode2_-3", "CompleteMode2_-3", "CompleteMode2_-3"}};
    EXPECT_EQ(local().analytics_events(), expected);

    auto lines = read_lines(host_.data_dir() / LocalAnalytics::kFileName);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["name"], "MainMenu_Home");
    // An absent parameter is left out of the record, not written as null or an empty string.
    EXPECT_FALSE(lines[0].contains("parameter"));
    EXPECT_EQ(lines[2]["parameter"], "CompleteMode2_-3");
    EXPECT_EQ(lines[2]["value"], "CompleteMode2_-3");

    auto traced = host_.traces_of("analytics");
    ASSERT_EQ(traced.size(), 3u);
    EXPECT_EQ(traced[1]["name"], "Fail_4");
}

TEST_F(AnalyticsTest, UnwritableFileIsReportedOnceAndEventsStillTraced) {
    // A folder in the file's place makes opening it for writing fail, with no need to change
    // permissions.
    std::filesystem::create_directories(host_.data_dir() / LocalAnalytics::kFileName);
    auto& a = services().analytics;
    a.log_event("one");
    a.log_event("two");
    EXPECT_EQ(host_.error_lines().size(), 1u);
    EXPECT_EQ(host_.traces_of("analytics").size(), 2u);
    EXPECT_EQ(local().analytics_events().size(), 2u);
}

}  // namespace
}  // namespace qv::platform
