#include <gtest/gtest.h>

#include <string>

#include "tests/scenarios/content_run.h"

namespace qv::scenario_test {
namespace {

// From a fresh install into career level `level` by touch, every level open; the network's cap
// is lifted and the full-screen ads stay up until the player closes them, so that a test can
// leave one up as long as it likes.
std::string into_career_level(int level, const std::string& at_install = "") {
    return at_install + R"(wait 1.5
pref int levelsUnlocked2 8
wait 15.5
tap TapToPlayButton
tap PlayButton
tap CareerModeButton
tap CareerNextButton
tap CareerLevelButton)" +
           std::to_string(level) + R"(
wait 7
tap StartButton
frames 2
set ads.full_screen.cap_seconds 0
set ads.full_screen.auto_close false
)";
}

// Career level `level` won at its goal, its interstitial closed, the next level loaded.
std::string win_and_go_on(int level) {
    const std::string n = std::to_string(level);
    return "wait 6.5\nenter LevelWinSecond@Levels/CareerLevel" + n + "/Goal Levels/CareerLevel" +
           n + "/PlayerCar\nwait 6.5\nexpect active MainPanel\nclose-ad\nwait 4.1\n" +
           "expect pref LevelIndex " + std::to_string(level + 1) + "\n";
}

// Career level 1 won: the win panel, then the completion panel and its interstitial.
const std::string kWinLevelOne = into_career_level(1) + R"(wait 6.5
enter LevelWinSecond@Levels/CareerLevel1/Goal Levels/CareerLevel1/PlayerCar
expect active YouWinPanel
wait 6.5
expect active MainPanel
)";

// The game behind a full-screen ad holds as an app behind another app's screen: it is not a trip
// to the background, so no focus or pause hook runs and no app-open ad comes of it.
void expect_no_trip_to_the_background(const ContentRun& run) {
    EXPECT_TRUE(run.lines({{"kind", "focus"}}).empty());
    EXPECT_TRUE(run.lines({{"kind", "pause"}}).empty());
    // The one app-open placement of the game is the menu's, as the menu comes up.
    for (const auto& ad : run.lines({{"kind", "ad"}, {"full_screen", "app_open"}, {"up", true}}))
        EXPECT_FALSE(
            run.lines({{"kind", "scene"}, {"scene", "MainMenu"}, {"frame", ad["frame"]}}).empty())
            << ad.dump();
}

// The completion interstitial left up 20 s: the next-level countdown still reads 4 and the level
// has not moved on; closed, the completion panel is the player's, each of its buttons doing its
// own thing.
struct CompletionButton {
    const char* name;
    const char* then;  // taps and expectations once the ad is closed
};

void PrintTo(const CompletionButton& b, std::ostream* os) {
    *os << b.name;
}

class CompletionAdTest : public ::testing::TestWithParam<CompletionButton> {};

TEST_P(CompletionAdTest, HeldTwentySecondsLeavesThePanelUsable) {
    const ContentRun run(kWinLevelOne + R"(expect inactive YouWinPanel
wait 20
expect text countDownText "Level starting in 4 seconds"
expect pref LevelIndex 1
expect scene GamPlayPoliceCars
close-ad
expect active MainPanel
)" + GetParam().then);
    EXPECT_EQ(run.exit_code(), 0) << run.output();
    EXPECT_EQ(run.lines({{"kind", "ad"}, {"full_screen", "interstitial"}, {"up", true}}).size(),
              1u);
    expect_no_trip_to_the_background(run);
}

INSTANTIATE_TEST_SUITE_P(Completion, CompletionAdTest,
                         ::testing::Values(CompletionButton{"Next", R"(tap NextButton
frames 2
expect pref LevelIndex 2
expect active Levels/CareerLevel2
)"},
                                           // The rewarded video holds the game too; the doubled
                                           // balance is on the label at once.
                                           CompletionButton{"DoubleCoins", R"(pref int Coins 150
tap DoubleCoinsButton
wait 6
close-ad
frames 1
expect pref Coins 300
expect text coinText "Coins: 300"
expect pref LevelIndex 1
wait 4.1
expect pref LevelIndex 2
)"},
                                           CompletionButton{"Replay", R"(tap ReplayButton
frames 2
expect pref LevelIndex 1
expect active Levels/CareerLevel1
expect active ObjectivePanel
)"},
                                           CompletionButton{"Home", R"(tap CompleteHome
expect active LoadingScreen
wait 7.5
expect scene MainMenu
)"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A restart's interstitial left up 15 s costs the timed level (career 3, 85 s) nothing:
// its timer starts when the ad closes.
TEST(RestartAd, HeldFifteenSecondsLeavesTheLevelTimerWhereItWas) {
    const ContentRun run(into_career_level(3, "set remote_config.Int_Restart true\n") + R"(wait 6.5
tap PauseButton
tap RestartButtonPause
frames 2
expect active Levels/CareerLevel3
wait 15
close-ad
wait 1
expect text TimerText "Remaining Time:01:24"
expect timescale 1
)");
    EXPECT_EQ(run.exit_code(), 0) << run.output();
    EXPECT_EQ(run.lines({{"kind", "ad"}, {"full_screen", "interstitial"}, {"up", true}}).size(),
              1u);
    expect_no_trip_to_the_background(run);
}

// The rate prompt over a win (the third custom event of a fresh install: the third win) holds
// the win panel's delay and the next level until the player answers.
TEST(RatePrompt, OverAWinKeepsTheNextLevelFromLoadingUnderIt) {
    const ContentRun run(into_career_level(1) + win_and_go_on(1) + win_and_go_on(2) + R"(wait 6.5
enter LevelWinSecond@Levels/CareerLevel3/Goal Levels/CareerLevel3/PlayerCar
expect active YouWinPanel
wait 20
expect active YouWinPanel
expect inactive MainPanel
expect pref LevelIndex 3
set rate.answer later
wait 6.5
expect active MainPanel
close-ad
wait 4.1
expect pref LevelIndex 4
)");
    EXPECT_EQ(run.exit_code(), 0) << run.output();
    EXPECT_EQ(run.lines({{"kind", "rate"}, {"event", "prompt_shown"}}).size(), 1u);
    expect_no_trip_to_the_background(run);
}

}  // namespace
}  // namespace qv::scenario_test
