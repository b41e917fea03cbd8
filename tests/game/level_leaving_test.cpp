#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/ui/ui.h"
#include "game/gameplay/count_down.h"
#include "game/gameplay/game_manager.h"
#include "tests/game/gameplay_level_scene.h"

namespace qv::game {
namespace {

using testing::goal_object;
using testing::level_scene;
using testing::LevelFixture;
using testing::object;
using testing::text_object;

// A timed level with a goal and a game-over panel whose restart button is delayed: the level
// the faults below were met in.
nlohmann::json timed_level(double limit, const char* goal_type = "LevelWinSecond") {
    return level_scene(nlohmann::json::array(
        {goal_object(goal_type), object("YouWin", false), object("Complete", false),
         object("PlayerCar"), object("Other"),
         object("Timer", true,
                {{{"type", "CountDown"},
                  {"starttingTime", limit},
                  {"countDownText", "TimerText"},
                  {"gameoverPanel", "GameOver"}}}),
         text_object("TimerText"),
         object("GameOver", false,
                {{{"type", "DelayedButton"}, {"button", "GameOver"}}, {{"type", "Button"}}})}));
}

class LevelLeavingTest : public LevelFixture {
protected:
    GameManager& gm() { return comp<GameManager>("GM"); }
    void win() { rt().deliver_trigger_enter(obj("Goal"), collider("Other")); }
    std::string scene() { return rt().active_scene_name(); }
    int fails() {
        int n = 0;
        for (const auto& e : fakes.analytics.events)
            if (e.name.starts_with("Fail")) ++n;
        return n;
    }
};

// The game-over panel comes up at time scale 0; its delayed restart counts in real time, so the
// player can try again.
TEST_F(LevelLeavingTest, GameOverRestartBecomesUsableAfterATimeOut) {
    enter_level(timed_level(1.0));
    rt().run_for(1.1);
    ASSERT_TRUE(active("GameOver"));
    ASSERT_EQ(rt().time_scale(), 0.0);
    auto& restart = comp<Button>("GameOver");
    EXPECT_FALSE(restart.interactable);
    rt().run_for(2.9);
    EXPECT_FALSE(restart.interactable);
    rt().run_for(0.2);
    EXPECT_TRUE(restart.interactable) << "three real seconds after the panel came up";
    gm().Restart();
    rt().run_frames(1);
    EXPECT_EQ(rt().time_scale(), 1.0);
    EXPECT_FALSE(active("GameOver"));
}

// Home from the completion sequence, at any moment of it, reaches the menu and nothing of the
// win (the panel's delay, the countdown) loads the next level afterwards.
TEST_F(LevelLeavingTest, HomeAfterAWinReachesTheMenu) {
    for (double after_win : {0.5, 6.5, 9.0}) {
        prefs().set_int("LevelIndex", 0);
        enter_level(timed_level(600));
        win();
        rt().run_for(after_win);
        gm().ConfirmMainMenu();
        gm().GoToMainMenu();
        rt().run_for(7.1);
        EXPECT_EQ(scene(), "MainMenu") << after_win << " s after the win";
        rt().run_for(6.0);
        EXPECT_EQ(scene(), "MainMenu") << after_win << " s after the win";
        EXPECT_EQ(prefs().get_int("LevelIndex"), 0) << after_win << " s after the win";
    }
}

// Leaving with 3 seconds on the clock: the timer stops with the level, so no time-out freezes
// the way out and no Fail event or Lose interstitial is sent for a level already left.
TEST_F(LevelLeavingTest, LeavingATimedLevelStopsItsTimer) {
    struct Way {
        const char* name;
        void (GameManager::*leave)();
        const char* lands_in;
        double wait;  // the way out, short of the reloaded level's own time-out
    };
    const Way ways[] = {{"home", &GameManager::GoToMainMenu, "MainMenu", 7.1},
                        {"restart", &GameManager::Restart, "Level", 1.0},
                        {"next", &GameManager::NextLevel, "Level", 1.0}};
    for (const Way& w : ways) {
        fakes.analytics.events.clear();
        prefs().set_int("LevelIndex", 0);
        enter_level(timed_level(5.0));
        rt().run_for(2.0);
        (gm().*w.leave)();
        rt().run_for(w.wait);
        EXPECT_EQ(scene(), w.lands_in) << w.name;
        EXPECT_EQ(rt().time_scale(), 1.0) << w.name;
        EXPECT_EQ(fails(), 0) << w.name;
        if (scene() == "Level") {
            EXPECT_FALSE(active("GameOver")) << w.name;
        }
    }
}

// The counters stop at the largest value: one more win neither wraps them negative (which would
// lock every level of the mode) nor stops them rising below it.
TEST_F(LevelLeavingTest, CountersSaturate) {
    struct Row {
        const char* goal;
        const char* key;
        int before;
        int after;
    };
    const Row rows[] = {{"LevelWin", "levelsUnlocked1", INT_MAX, INT_MAX},
                        {"LevelWinSecond", "levelsUnlocked2", INT_MAX - 1, INT_MAX},
                        {"LevelWinThird", "levelsUnlocked3", INT_MAX, INT_MAX},
                        {"LevelWinThird", "levelsUnlocked3", 7, 8}};
    for (const Row& r : rows) {
        prefs().set_int(r.key, r.before);
        enter_level(timed_level(600, r.goal));
        win();
        EXPECT_EQ(prefs().get_int(r.key), r.after) << r.key << " from " << r.before;
    }
    // "LevelIndex" at the top, in a scene without level lists (which always reloads): the
    // stored index stays at the top instead of turning negative.
    prefs().set_int("LevelIndex", INT_MAX);
    enter_level(level_scene(nlohmann::json::array(), {{"Levels", nlohmann::json::array()}}));
    gm().NextLevel();
    rt().run_frames(1);
    EXPECT_EQ(scene(), "Level");
    EXPECT_EQ(prefs().get_int("LevelIndex"), INT_MAX);
}

}  // namespace
}  // namespace qv::game
