/*
 * Checks the level clock, the random statistics figures, the delayed button and the simpler pause.
 * Each test loads a small JSON scene through enter_level, which also runs the first frame, then
 * steps the runtime or calls a component and reads the outcome back from the named objects.
 * run_for counts real seconds, so a time scale of zero separates the clock, which waits in game
 * time, from the delayed button, which does not.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "engine/audio/audio_source.h"
#include "game/gameplay/count_down.h"
#include "game/gameplay/delayed_button.h"
#include "game/gameplay/level_pause_script.h"
#include "game/gameplay/stats.h"
#include "tests/game/gameplay_fixture.h"

namespace qv::game {
namespace {

using testing::LevelFixture;
using testing::object;
using testing::text_object;

constexpr double kFrame = 1.0 / 60.0;

class TimerTest : public LevelFixture {
protected:
    void SetUp() override {
        // Both values end up in the event name the time-out test looks for, FailStuntsMode_4. They
        // are stored first because enter_level already runs a frame in which a component may read
        // them.
        prefs().set_string("Mode", "StuntsMode");
        prefs().set_int("LevelIndex", 4);
        enter_level({{"objects",
                      {object("Analytics", true, {{{"type", "FirebaseInitializer"}}}),
                       object("Timer", true,
                              {{{"type", "CountDown"},
                                {"countDownText", "TimerText"},
                                {"gameoverPanel", "GameOver"},
                                {"timeAudio", "Timer"}},
                               {{"type", "AudioSource"}}}),
                       text_object("TimerText"), object("GameOver", false)}}});
    }
    CountDown& timer() { return comp<CountDown>("Timer"); }
    Text& label() { return comp<Text>("TimerText"); }
    // Leaves `left` seconds on the clock after the next frame.
    void frame_to(double left) {
        // The coming frame takes kFrame off again, so the clock is set one frame high: for 30 s it
        // is set to about 30.0167.
        timer().currentTime = static_cast<float>(left + kFrame);
        rt().run_frames(1);
    }
};

// The scene gives no limit, so the clock starts at CountDown's own 180 s. The frame run by
// enter_level leaves 179.983 s, which is cut down, not rounded, to 179 whole seconds and reads
// 02:59.
TEST_F(TimerTest, StartsFromTheLimitAndShowsItFromTheFirstFrame) {
    EXPECT_EQ(label().text, "Remaining Time:02:59");
    EXPECT_NEAR(timer().currentTime, 180.0 - kFrame, 1e-3);
}

struct Reading {
    double left;
    const char* text;
    bool red;
};

TEST_F(TimerTest, TextAndColourFollowTheTimeLeft) {
    // Read before a row turns the label red. The rows run from long to short, so the colour
    // changes once, between 31 s and 30 s, with 30 itself already red.
    const Color authored = label().color;
    const Reading readings[] = {
        // Beyond what a level may start with, the text is still defined (no int overflow).
        {1e20, "Remaining Time:99:59", false},
        {6000.0, "Remaining Time:99:59", false},
        {65.5, "Remaining Time:01:05", false},
        {31.0, "Remaining Time:00:31", false},
        {30.0, "Remaining Time:00:30", true},
        {9.25, "Remaining Time:00:09", true},
    };
    for (const auto& r : readings) {
        frame_to(r.left);
        EXPECT_EQ(label().text, r.text) << r.left;
        EXPECT_EQ(label().color == Color::red(), r.red) << r.left;
        if (!r.red) {
            EXPECT_EQ(label().color, authored) << r.left;
        }
    }
}

TEST_F(TimerTest, RunsOutOnceWhateverTheLaterFrames) {
    frame_to(0.5);
    // Half a second is left and 0.6 s are run, so the clock passes zero about 0.1 s before the
    // end. currentTime must then be exactly 0, not the negative remainder.
    rt().run_for(0.6);
    EXPECT_TRUE(active("GameOver"));
    EXPECT_EQ(rt().time_scale(), 0.0);
    EXPECT_TRUE(timer().is_failed);
    EXPECT_EQ(timer().currentTime, 0.0f);
    EXPECT_EQ(label().text, "Remaining Time:00:00");
    EXPECT_EQ(events_named("FailStuntsMode_4"), 1);
    EXPECT_EQ(comp<AudioSource>("Timer").play_count(), 1);

    // Frames after the time-out, even at full speed again, fail nothing more.
    rt().run_frames(30);
    // At a scale of zero the clock stands still anyway, so only frames at full speed show that a
    // clock already at zero does not fail the level again.
    rt().set_time_scale(1);
    rt().run_frames(30);
    EXPECT_EQ(events_named("FailStuntsMode_4"), 1);
    EXPECT_EQ(comp<AudioSource>("Timer").play_count(), 1);
    EXPECT_EQ(label().text, "Remaining Time:00:00") << "never a negative clock";
}

TEST_F(TimerTest, PauseStopsTheClock) {
    frame_to(40);
    rt().set_time_scale(0);
    // A clock in real time would read 00:20 after this.
    rt().run_for(20);
    EXPECT_EQ(label().text, "Remaining Time:00:40");
}

// --- statistics ------------------------------------------------------------------------------

class StatsTest : public LevelFixture {};

// The first figure is at most half the total in whole numbers, less one: 29 cars allow up to 13
// collected, 10 allow up to 4. The figures are random, so bounds are checked, not values.
TEST_F(StatsTest, FiguresStayInTheirRangesForManySeeds) {
    const std::regex fraction(R"((\d+)/(\d+))");
    const std::regex distance(R"((\d+)KM)");
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        // Seeded before the level comes up, because the texts are already filled in when
        // enter_level returns.
        rt().random().seed(seed);
        enter_level({{"objects",
                      {object("Stats", true,
                              {{{"type", "Stats"},
                                {"CarCollection", "Cars"},
                                {"Challanges", "Challenges"},
                                {"Distance", "Distance"},
                                {"GoldCollected", "Gold"}}}),
                       text_object("Cars"), text_object("Challenges"), text_object("Distance"),
                       text_object("Gold")}}});
        std::smatch m;
        // Kept in named strings because the match holds iterators into the text it was made from.
        const std::string cars = text("Cars"), challenges = text("Challenges"),
                          km = text("Distance");
        // An assert, since without a match m[1] is empty and std::stoi would throw.
        ASSERT_TRUE(std::regex_match(cars, m, fraction)) << cars;
        int got = std::stoi(m[1]), total = std::stoi(m[2]);
        EXPECT_TRUE(total >= 10 && total <= 29 && got >= 0 && got <= total / 2 - 1) << cars;
        ASSERT_TRUE(std::regex_match(challenges, m, fraction)) << challenges;
        got = std::stoi(m[1]);
        total = std::stoi(m[2]);
        EXPECT_TRUE(total >= 5 && total <= 9 && got >= 1 && got <= total / 2 - 1) << challenges;
        // At the smallest total the range closes to one value: 5 / 2 is 2, less one is 1, which is
        // also the lower bound.
        if (total == 5) {
            EXPECT_EQ(got, 1);
        }
        ASSERT_TRUE(std::regex_match(km, m, distance)) << km;
        EXPECT_TRUE(std::stoi(m[1]) >= 5 && std::stoi(m[1]) <= 39) << km;
        const int gold = std::stoi(text("Gold"));
        EXPECT_TRUE(gold >= 5 && gold <= 19) << gold;
    }
}

// --- delayed button --------------------------------------------------------------------------

class DelayedButtonTest : public LevelFixture {
protected:
    // The hidden panel carries both the delay and the button it acts on, so showing the panel is
    // what starts the delay.
    void SetUp() override {
        enter_level(
            {{"objects",
              {object("Panel", false,
                      {{{"type", "DelayedButton"}, {"button", "Panel"}}, {{"type", "Button"}}})}}});
    }
    Button& button() { return comp<Button>("Panel"); }
};

TEST_F(DelayedButtonTest, UsableThreeSecondsAfterItsPanelFirstShows) {
    rt().run_for(5);  // hidden: nothing starts yet
    EXPECT_TRUE(button().interactable);
    obj("Panel").set_active(true);
    rt().run_frames(1);
    EXPECT_FALSE(button().interactable);
    rt().run_for(2.9);
    EXPECT_FALSE(button().interactable);
    // The extra microsecond keeps rounding in the summed times from ending just short of three
    // seconds.
    rt().run_for(0.1 + 1e-6);
    EXPECT_TRUE(button().interactable);
}

// A panel that comes up while time is stopped (the game-over panel of a time-out) would never
// get its button back in scaled time: its delay counts in real time.
TEST_F(DelayedButtonTest, CountsRealTimeOnAPanelShownWhileTimeIsStopped) {
    // Stopped before the panel shows, so none of the delay can pass in scaled time. The frame, 2.9
    // s and 0.15 s make about 3.07 s of real time.
    rt().set_time_scale(0);
    obj("Panel").set_active(true);
    rt().run_frames(1);
    EXPECT_FALSE(button().interactable);
    rt().run_for(2.9);
    EXPECT_FALSE(button().interactable);
    rt().run_for(0.15);
    EXPECT_TRUE(button().interactable);
}

// --- the simpler pause -----------------------------------------------------------------------

struct PauseCase {
    double before;
    // Expected after PauseMenuFun, which stops time only from exactly 1, so 0.5 stays 0.5.
    double paused;
    // Expected after ResumeMenuFun, which goes to 1 only from exactly 0; a level already stopped
    // before the pause therefore comes out running.
    double resumed;
};

class LevelPauseTest : public LevelFixture, public ::testing::WithParamInterface<PauseCase> {};

// The panel follows the calls whatever the scale does: at 0.5 it is still shown and hidden, though
// time is left alone.
TEST_P(LevelPauseTest, MovesOnlyBetweenExactlyOneAndExactlyZero) {
    const auto& c = GetParam();
    enter_level({{"objects",
                  {object("Pause", true,
                          {{{"type", "LevelPauseScript"},
                            {"PauseMenu", "PausePanel"},
                            {"Obj_Button", {"Obj1", "Obj2"}}}}),
                   object("PausePanel", false), object("Obj1"), object("Obj2")}}});
    auto& pause = comp<LevelPauseScript>("Pause");
    rt().set_time_scale(c.before);
    pause.PauseMenuFun();
    EXPECT_EQ(rt().time_scale(), c.paused);
    EXPECT_TRUE(active("PausePanel"));
    pause.ResumeMenuFun();
    EXPECT_EQ(rt().time_scale(), c.resumed);
    EXPECT_FALSE(active("PausePanel"));
    pause.ObjectivePanel();
    EXPECT_FALSE(active("Obj1"));
    EXPECT_FALSE(active("Obj2"));
}

INSTANTIATE_TEST_SUITE_P(Scales, LevelPauseTest,
                         ::testing::Values(PauseCase{1.0, 0.0, 1.0}, PauseCase{0.5, 0.5, 0.5},
                                           PauseCase{0.0, 0.0, 1.0}));

}  // namespace
}  // namespace qv::game
