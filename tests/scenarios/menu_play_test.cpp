#include <gtest/gtest.h>

#include <string>

#include "tests/scenarios/content_run.h"

namespace qv::scenario_test {
namespace {

const nlohmann::json kLiveryAd = {{"kind", "ad"}, {"call", "show_rewarded_interstitial"}};

// A livery's countdown belongs to its lock panel: when the one-panel rule hides the panel
// (another livery, the rims), the countdown ends and its ad is never offered.
struct PanelChange {
    const char* name;
    const char* first;
    const char* then;
    int ads;               // rewarded interstitials offered
    const char* rewarded;  // "Rewarded" at the end
};

void PrintTo(const PanelChange& c, std::ostream* os) {
    *os << c.name;
}

class HiddenLockPanelTest : public ::testing::TestWithParam<PanelChange> {};

TEST_P(HiddenLockPanelTest, EndsItsCountdown) {
    const PanelChange& c = GetParam();
    const ContentRun run(std::string(kToTheGarage) + "tap " + c.first + "\nwait 1\ntap " + c.then +
                         "\nwait 9\nexpect pref Rewarded " + c.rewarded + "\n");
    EXPECT_EQ(run.exit_code(), 0) << run.output();
    EXPECT_EQ(run.lines(kLiveryAd).size(), static_cast<std::size_t>(c.ads));
}

INSTANTIATE_TEST_SUITE_P(
    Garage, HiddenLockPanelTest,
    ::testing::Values(PanelChange{"UAEThenRims", "LiveryUAEButton", "RimsTab", 0, "absent"},
                      PanelChange{"UAEThenStickers", "LiveryUAEButton", "StickersTab", 0, "absent"},
                      // Italy's own ad still comes, 3 s after its tap; UK's does not.
                      PanelChange{"UKThenItaly", "LiveryUKButton", "LiveryItalyButton", 1, "4"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two liveries won by ads: both stay won at the next start, "Rewarded" holds the latest as it
// always has, and a livery the player owns offers neither a lock panel nor a countdown.
TEST(GarageLiveries, AnAdWonLiveryStaysWonWhenASecondIsWon) {
    const ContentRun run(std::string(kToTheGarage) + R"(tap LiveryUAEButton
wait 9
expect pref Rewarded 1
tap LiveryUKButton
wait 9
expect pref Rewarded 2
restart
wait 5
)" + kToTheGarage + R"(expect inactive UAELock
expect inactive UKLock
expect pref Rewarded 2
tap LiveryUAEButton
expect inactive UAE
expect inactive rewarded_Int_Panel
expect active DriveButton
wait 9
)");
    EXPECT_EQ(run.exit_code(), 0) << run.output();
    EXPECT_EQ(run.lines(kLiveryAd).size(), 2u);
}

// The garage shows the balance however the player comes in: from the main menu, or through a
// mode's Customize after the mode selection hid the menu's extras.
struct WayIn {
    const char* name;
    const char* taps;
};

void PrintTo(const WayIn& w, std::ostream* os) {
    *os << w.name;
}

class GarageBalanceTest : public ::testing::TestWithParam<WayIn> {};

TEST_P(GarageBalanceTest, ShowsTheCoins) {
    const ContentRun run(
        std::string("wait 1\npref int Coins 1234\nwait 16\ntap TapToPlayButton\n") +
        GetParam().taps + "expect active CustomizationPanel\n" +
        "expect active coinText\nexpect text coinText \"Coins: 1234\"\n");
    EXPECT_EQ(run.exit_code(), 0) << run.output();
}

INSTANTIATE_TEST_SUITE_P(
    Garage, GarageBalanceTest,
    ::testing::Values(WayIn{"FromTheMenu", "tap GarageButton\n"},
                      WayIn{"ThroughCustomize",
                            "tap PlayButton\ntap CareerModeButton\ntap CareerCustomizeButton\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The calendar's coins reach every coin label of the menu at once: the bar's and the garage's.
TEST(MenuCoinLabels, ACalendarDayShowsOnEveryLabel) {
    const ContentRun run(R"(wait 17
tap TapToPlayButton
tap CalendarButton
claim 1
frames 1
expect pref Coins 100
expect text coinText "Coins: 100"
expect text coinText2 "Coins: 100"
)");
    EXPECT_EQ(run.exit_code(), 0) << run.output();
}

// The remote rate-us panel asks beside the main menu, not over the screens that follow it.
TEST(MenuRatePanel, ShowsWithTheMainMenuOnly) {
    const ContentRun run(R"(wait 17
tap TapToPlayButton
expect active rateUsPanelRemote
tap PlayButton
expect inactive rateUsPanelRemote
tap ModeSelectionBack
expect active rateUsPanelRemote
tap GarageButton
expect inactive rateUsPanelRemote
)");
    EXPECT_EQ(run.exit_code(), 0) << run.output();
}

// The quality chosen in the settings is the one in force at the next start, not only marked.
TEST(MenuQuality, TheStoredChoiceIsAppliedAtStart) {
    const ContentRun run(R"(wait 17
tap TapToPlayButton
tap SettingsMenuButton
tap QualityLow
restart
wait 17
)");
    EXPECT_EQ(run.exit_code(), 0) << run.output();
    const auto levels = run.lines({{"kind", "quality"}});
    ASSERT_EQ(levels.size(), 2u);  // the tap, then the menu's start in the new run
    EXPECT_EQ(levels[0]["name"], "Low");
    EXPECT_EQ(levels[1]["name"], "Low");
}

}  // namespace
}  // namespace qv::scenario_test
