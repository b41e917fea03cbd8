/*
 * Plays short text scripts against a started GameApp in fixed 1/60 s frames and checks the effects
 * on the input axes, the host and the clock. A script is parsed, may be checked for one app, and
 * is then handed to a runner with a host that records calls as text. The fixture owns the game and
 * alternates runner steps with frames, so several plays in a row continue the same script from
 * where it stood. The last test needs no game: it checks scripts before they are played.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/common/game_app.h"
#include "apps/common/script_runner.h"
#include "tests/support/temp_folder.h"

// The script runner as the window plays it: the same runner as the simulator's, with the
// window's own verbs (back, pixel clicks and holds) reaching the host, on the window's test
// content without opening a window.
namespace qv::window {
namespace {

namespace fs = std::filesystem;

class RecordingHost : public app::ScriptHost {
public:
    explicit RecordingHost(app::GameApp& g) : game(g) {}
    app::GameApp& game_app() override { return game; }
    void report(std::string_view kind, const app::ScriptLine& l,
                const std::string& message) override {
        // Gives "kind line: message", such as "error 2: ...", so a test can compare the whole
        // report, line number included.
        reports.push_back(std::string(kind) + " " + std::to_string(l.number) + ": " + message);
    }
    void back() override { log.push_back("back"); }
    void press(float x, float y) override { log.push_back("press " + pixel(x, y)); }
    void release(float x, float y) override { log.push_back("release " + pixel(x, y)); }
    // The cast drops the fraction, so 10.0f logs as "10" and not as the "10.000000" that to_string
    // gives for a float.
    static std::string pixel(float x, float y) {
        return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
    }

    app::GameApp& game;
    std::vector<std::string> log, reports;
};

class WindowScript : public ::testing::Test {
protected:
    WindowScript() {
        app::AppOptions o;
        o.content_dir = fs::path(QV_SOURCE_DIR) / "tests/window/content";
        o.data_dir = dir_.path();
        game_ = std::make_unique<app::GameApp>(o);
        game_->start();
    }
    // Steps the runner and a frame of 1/60 s until it is done or `seconds` have gone.
    void play(app::ScriptRunner& runner, double seconds) {
        // The limit is taken from the clock at each call, so successive plays add up. A step also
        // follows the last frame, so lines that fall due at the limit have been played when the
        // caller looks.
        Runtime& rt = game_->runtime();
        const double until = rt.clock().unscaled_time() + seconds;
        for (runner.step(); !runner.done() && rt.clock().unscaled_time() < until; runner.step())
            rt.frame(1.0 / 60);
    }
    float axis(const char* name) { return game_->runtime().input().axis(name); }

    // Declared before game_ so that it is destroyed after it: the game's data folder is still
    // there while the game shuts down.
    test_support::TempFolder dir_{"qv-window-script"};
    std::unique_ptr<app::GameApp> game_;
};

TEST_F(WindowScript, PlaysTheSharedVerbsOnTheClockAndTheWindowsOwnThroughTheHost) {
    auto s = app::Script::parse(
        "# a comment\n"
        "tap PauseButton\n"
        "wait 1\n"
        "drive 1 -0.5 2   # full throttle, a little left\n"
        "restart\n"
        "expect scene Drive\n"
        "back\n"
        "click 10 20\n"
        "hold 100 650 0.5\n"
        "frames 3\n"
        "expect scene Nowhere\n",
        "play.qvs");
    // A verb meant for the other app gives a note here, not an exception, and the runner later
    // passes over that line. The size is asserted first because notes[0] is read next.
    const auto notes = s.check_for(app::ScriptApp::Window, 1.0 / 60);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("play.qvs:5: 'restart' is for the simulator"), std::string::npos)
        << notes[0];

    RecordingHost host(*game_);
    app::ScriptRunner runner(s, app::ScriptApp::Window, host);
    Runtime& rt = game_->runtime();
    const double t0 = rt.clock().unscaled_time();
    play(runner, 0.9);
    EXPECT_FLOAT_EQ(axis("Vertical"), 0);
    // Now 1.1 s in: the wait ended at 1 s and the drive holds both axes until 3 s.
    play(runner, 0.2);
    EXPECT_FLOAT_EQ(axis("Vertical"), 1);
    EXPECT_FLOAT_EQ(axis("Horizontal"), -0.5f);
    play(runner, 1.7);
    EXPECT_FLOAT_EQ(axis("Vertical"), 1);
    EXPECT_TRUE(host.log.empty());
    // At 3.1 s the instant lines after the drive have run, but the hold, pressed at about 3 s, is
    // not released until 3.5 s.
    play(runner, 0.3);
    EXPECT_FLOAT_EQ(axis("Vertical"), 0);  // the drive ends by letting go
    EXPECT_FLOAT_EQ(axis("Horizontal"), 0);
    EXPECT_EQ(host.log,
              (std::vector<std::string>{"back", "press 10 20", "release 10 20", "press 100 650"}));
    play(runner, 10);
    EXPECT_TRUE(runner.done());
    // A failed expectation is reported and counted, yet the script plays on to its end; only an
    // error sets stopped().
    EXPECT_FALSE(runner.stopped());
    // 1 s of waiting, 2 of driving, 0.5 held and three frames.
    EXPECT_NEAR(rt.clock().unscaled_time() - t0, 3.5 + 3.0 / 60, 1e-6);
    EXPECT_EQ(host.log.back(), "release 100 650");
    EXPECT_EQ(runner.expectations(), 2);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], "expect 11: the scene is \"Drive\"");
}

TEST_F(WindowScript, AScriptErrorStopsTheScriptAndNamesTheLine) {
    auto s = app::Script::parse("tap PauseButton\ntap Missing\nback\n", "p.qvs");
    RecordingHost host(*game_);
    app::ScriptRunner runner(s, app::ScriptApp::Window, host);
    play(runner, 1);
    // done() is true after an error as well, so stopped() is what tells a broken script from a
    // finished one.
    EXPECT_TRUE(runner.done());
    EXPECT_TRUE(runner.stopped());
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], "error 2: no object 'Missing' in the loaded scenes");
    EXPECT_TRUE(host.log.empty());  // nothing after the error is played
}

TEST(ScriptCheck, EachAppRefusesWhatItCannotPlayNamingTheLine) {
    struct Case {
        const char* text;
        app::ScriptApp app;
        const char* says;
    };
    for (const Case c : {
             Case{"wait 1\nclick 10 20\n", app::ScriptApp::Simulator,
                  "s.qvs:2: 'click' needs the window"},
             Case{"back\n", app::ScriptApp::Simulator, "s.qvs:1: 'back' needs the window"},
             Case{"hold 1 1 1\n", app::ScriptApp::Simulator, "s.qvs:1: 'hold' needs the window"},
             Case{"frames 1000000\nwait 0.1\n", app::ScriptApp::Window,
                  "s.qvs:2: the script would run more than 1000000 frames"},
         }) {
        auto s = app::Script::parse(c.text, "s.qvs");
        try {
            s.check_for(c.app, 1.0 / 60);
            ADD_FAILURE() << c.text << " passed";
        } catch (const app::ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // Without a fixed step (a window on the real clock) only each line has its bound.
    EXPECT_NO_THROW(app::Script::parse("frames 1000000\nwait 0.1\n", "s.qvs")
                        .check_for(app::ScriptApp::Window, std::nullopt));
}

}  // namespace
}  // namespace qv::window
