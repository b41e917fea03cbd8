/*
 * Plays winning a level and picking up coins by delivering trigger events directly, without
 * driving or collision. goal_scene adds a goal, its panels, a car and a visitor to the fixture's
 * level, and enter_goal sends the visitor into the goal. The tests then run time forward and read
 * the panels, saved counts and analytics events. One set of checks repeats for the three goal
 * types, which differ in saved key, event label and delay.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/car_controller.h"
#include "engine/physics/collider.h"
#include "game/gameplay/coin.h"
#include "game/gameplay/count_down.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_win.h"
#include "game/gameplay/level_win_second.h"
#include "game/gameplay/level_win_third.h"
#include "tests/game/gameplay_level_scene.h"

namespace qv::game {
namespace {

using testing::goal_object;
using testing::level_scene;
using testing::LevelFixture;
using testing::object;
using testing::text_object;

nlohmann::json goal_scene(const char* type, nlohmann::json more = nlohmann::json::array()) {
    // The panels start hidden, so one that is visible later was opened by the win. "Other" is the
    // visitor, which shows that the goal does not ask for the car itself.
    auto extra = nlohmann::json::array({goal_object(type), object("YouWin", false),
                                        object("Complete", false), object("PlayerCar", true),
                                        object("Other")});
    for (auto& o : more) extra.push_back(o);
    return level_scene(extra);
}

class CompletionTest : public LevelFixture {
protected:
    void enter_goal() { rt().deliver_trigger_enter(obj("Goal"), collider("Other")); }
};

// The goal's component type, the saved count it raises, its mode's label in the event name, and
// the seconds from the win to the completion panel.
struct Trigger {
    const char* type;
    const char* key;
    const char* label;
    double delay;
};

class TriggerTest : public CompletionTest, public ::testing::WithParamInterface<Trigger> {};

TEST_P(TriggerTest, WinsOpensOneMoreLevelAndShowsTheCompletionPanelAfterTheDelay) {
    const auto& t = GetParam();
    prefs().set_int(t.key, 3);  // level 1 was open already; the count still rises
    // Saved before the level is entered. The index ends up in the event name, here "_1", and
    // becomes 2 when the next level loads.
    prefs().set_int("LevelIndex", 1);
    enter_level(goal_scene(t.type));
    enter_goal();
    EXPECT_TRUE(active("YouWin"));
    EXPECT_FALSE(active("PlayerCar"));
    EXPECT_EQ(prefs().get_int(t.key), 4);
    EXPECT_EQ(events_named(std::string("Level_Completed_") + t.label + "_1"), 1);

    // Looks 0.05 seconds either side of the deadline: for a delay of 7.0 the panel is hidden at
    // 6.95 and shown at 7.05.
    rt().run_for(t.delay - 0.05);
    EXPECT_FALSE(active("Complete"));
    rt().run_for(0.1);
    EXPECT_FALSE(active("YouWin"));
    EXPECT_TRUE(active("Complete"));
    EXPECT_TRUE(active("PlayerCar"));
    EXPECT_EQ(text("CountDownText"), "Level starting in 4 seconds") << "the countdown runs";
    // Enough for the 4-second countdown to run out and the next level to load.
    rt().run_for(4.1);
    EXPECT_EQ(prefs().get_int("LevelIndex"), 2) << "the next level has loaded";
    EXPECT_FALSE(active("YouWin")) << "the reloaded goal is armed again, as authored";
}

TEST_P(TriggerTest, ASecondEntryDoesNothing) {
    const auto& t = GetParam();
    enter_level(goal_scene(t.type));
    enter_goal();
    rt().run_for(1);
    // Hidden by hand, so that a second win would give itself away by showing the panel again.
    obj("YouWin").set_active(false);
    enter_goal();
    EXPECT_EQ(prefs().get_int(t.key), 2) << "raised from the default 1 once";
    EXPECT_FALSE(active("YouWin"));
    // LevelIndex was never set in this test, so the event ends in 0.
    EXPECT_EQ(events_named(std::string("Level_Completed_") + t.label + "_0"), 1);
}

// A driven car is not hidden by the win: it stops driving and stays in view with its lights, is
// driven again with the completion panel, and the win counts towards the rate prompt.
TEST_F(CompletionTest, TheWinningCarStaysInViewAndOnlyStopsDriving) {
    // This car has a CarController, unlike the one in goal_scene, and that is what decides between
    // being stopped and being hidden.
    auto scene = level_scene(
        {goal_object("LevelWinSecond"), object("YouWin", false), object("Complete", false),
         object("PlayerCar", true, {{{"type", "CarController"}}}), object("Other")});
    enter_level(scene);
    auto* car = obj("PlayerCar").get_component<CarController>();
    ASSERT_NE(car, nullptr);
    const int asked_before = fakes.rate.count;
    enter_goal();
    EXPECT_TRUE(active("PlayerCar"));
    EXPECT_FALSE(car->enabled());
    EXPECT_EQ(fakes.rate.count - asked_before, 1);
    // Just past the 6.0 second delay of LevelWinSecond, when the car is handed back.
    rt().run_for(6.1);
    EXPECT_TRUE(active("Complete"));
    EXPECT_TRUE(car->enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TriggerTest,
    ::testing::Values(Trigger{"LevelWin", "levelsUnlocked1", "Mode1", 7.0},
                      Trigger{"LevelWinSecond", "levelsUnlocked2", "Mode2", 6.0},
                      Trigger{"LevelWinThird", "levelsUnlocked3", "Mode3", 6.0}),
    [](const auto& info) { return std::string(info.param.type); });

TEST_F(CompletionTest, LevelWinKeepsTheCountItRead) {
    prefs().set_int("levelsUnlocked1", 5);
    enter_level(goal_scene("LevelWin"));
    enter_goal();
    // The component keeps the value read before the win, 5, while the saved count moves on to 6.
    EXPECT_EQ(comp<LevelWin>("Goal").levelsUnlocked1, 5);
    EXPECT_EQ(prefs().get_int("levelsUnlocked1"), 6);
}

TEST_F(CompletionTest, CompletingTwiceAcrossReloadsRaisesTheCountByTwo) {
    enter_level(goal_scene("LevelWinSecond"));
    enter_goal();
    comp<GameManager>("GM").Restart();
    // The frame carries out the reload, which arms the goal again; without it the second entry
    // would meet a goal already used and do nothing. From the default of 1, two wins give 3.
    rt().run_frames(1);
    enter_goal();
    EXPECT_EQ(prefs().get_int("levelsUnlocked2"), 3);
}

// A won level cannot then fail: the timer's last seconds run out under the win panel.
TEST_F(CompletionTest, ATimeOutAfterTheWinDoesNotFailTheLevel) {
    // The timer has 2 seconds and the win comes after 1, so it would run out while the win panel
    // is up.
    auto timer = object("Timer", true,
                        {{{"type", "CountDown"},
                          {"starttingTime", 2.0},
                          {"countDownText", "TimerText"},
                          {"gameoverPanel", "GameOver"}}});
    enter_level(goal_scene("LevelWinSecond", nlohmann::json::array({timer, text_object("TimerText"),
                                                                    object("GameOver", false)})));
    rt().run_for(1.0);
    enter_goal();
    // Ends 9 seconds in: past the timer's 2 and the completion panel at 7, but before 11, when the
    // countdown would load the next level and replace these objects.
    rt().run_for(8.0);
    EXPECT_FALSE(active("GameOver"));
    EXPECT_EQ(rt().time_scale(), 1.0);
    EXPECT_TRUE(active("Complete"));
    EXPECT_EQ(text("TimerText"), "Remaining Time:00:00") << "the clock stopped at the win";
    EXPECT_EQ(events_named("Fail_0"), 0);
    EXPECT_EQ(comp<CountDown>("Timer").is_failed, false);
}

// --- coins -----------------------------------------------------------------------------------

class CoinPickupTest : public LevelFixture {
protected:
    void SetUp() override {
        enter_level({{"objects",
                      {object("Coin", true, {{{"type", "Coin"}, {"coinText", "CoinText"}}}),
                       text_object("CoinText", "Coins: 0"), object("A"), object("B")}}});
    }
    void touch(const char* who) { rt().deliver_trigger_enter(obj("Coin"), collider(who)); }
};

TEST_F(CoinPickupTest, AnyColliderTakesTenCoinsFlushesAndTheCoinGoes) {
    prefs().set_int("Coins", 35);
    const auto flushes = prefs().flush_count();
    // A Ref reports that its object is gone, where a plain reference would dangle once the coin is
    // destroyed.
    Ref<Object> coin = obj("Coin").ref();
    touch("A");
    EXPECT_EQ(prefs().get_int("Coins"), 45);
    EXPECT_EQ(text("CoinText"), "Coins: 45");
    // Exactly one flush for each pickup, so the new total is stored at once.
    EXPECT_EQ(prefs().flush_count(), flushes + 1);
    // The coin is removed by the end of the frame, not during the touch.
    rt().run_frames(1);
    EXPECT_TRUE(coin.empty());
}

TEST_F(CoinPickupTest, TwoTouchesInOneFramePayOnce) {
    touch("A");
    // No frame has run since the first touch, so the coin still exists and has to refuse the
    // second visitor itself. The total goes from 0 to 10, not 20.
    touch("B");
    EXPECT_EQ(prefs().get_int("Coins"), 10);
    EXPECT_EQ(text("CoinText"), "Coins: 10");
}

}  // namespace
}  // namespace qv::game
