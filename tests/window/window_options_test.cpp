/*
 * Checks how WindowOptionsParser turns a list of arguments into options, and how
 * FramePacer::cap_for chooses the frame cap of a run. A parse gives either a full set of options
 * or an empty result with the reason left in the caller's string. The two halves meet in max_fps:
 * its default is negative, which cap_for takes as no cap asked for.
 */
#include "apps/window/window_options.h"

#include "apps/window/frame_pacer.h"

#include <gtest/gtest.h>

namespace qv::window {
namespace {

TEST(WindowOptions, TakesTheSimulatorsOptionsAndTheWindowsOwn) {
    std::string err;
    // One call mixes options that take a value with --frame-report, which takes none: the argument
    // after it must still be read as an option. --screenshot is given twice and has to add an
    // entry each time, not replace the first.
    auto o = WindowOptionsParser::parse({"--content",
                                         "c",
                                         "--data-dir",
                                         "d",
                                         "--settings",
                                         "s.json",
                                         "--seed",
                                         "42",
                                         "--script",
                                         "play.qvs",
                                         "--screenshot",
                                         "out/a.png@1.5",
                                         "--screenshot",
                                         "b@c.png@0",
                                         "--frame-report",
                                         "--report-from",
                                         "30",
                                         "--size",
                                         "800x600",
                                         "--fixed-dt",
                                         "0.02",
                                         "--quit-after",
                                         "3",
                                         "--max-fps",
                                         "30",
                                         "--render-scale",
                                         "0.75"},
                                        err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->content_dir, "c");
    EXPECT_EQ(o->data_dir, "d");
    EXPECT_EQ(o->settings_file, "s.json");
    EXPECT_EQ(o->seed, 42u);
    EXPECT_EQ(o->script, "play.qvs");
    // Stops the test here on a wrong count, since the lines below index both entries. The second
    // one's time of 0 is accepted; only negative times are refused.
    ASSERT_EQ(o->screenshots.size(), 2u);
    EXPECT_EQ(o->screenshots[0].file, "out/a.png");
    EXPECT_DOUBLE_EQ(o->screenshots[0].at_seconds, 1.5);
    EXPECT_EQ(o->screenshots[1].file, "b@c.png");  // the last @ separates the time
    EXPECT_TRUE(o->frame_report);
    EXPECT_DOUBLE_EQ(o->report_from, 30);
    EXPECT_EQ(o->width, 800);
    EXPECT_EQ(o->height, 600);
    EXPECT_DOUBLE_EQ(o->fixed_dt, 0.02);
    EXPECT_DOUBLE_EQ(o->quit_after, 3);
    EXPECT_DOUBLE_EQ(o->max_fps, 30);
    // There are two levels of absence: render_scale is empty when the option was not given, and
    // its fixed share is empty when the option was given as auto. The exact comparison below works
    // because 0.75 has an exact binary form.
    ASSERT_TRUE(o->render_scale);
    EXPECT_EQ(o->render_scale->fixed, 0.75f);

    // No arguments at all is valid input and yields the defaults.
    auto d = WindowOptionsParser::parse({}, err);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->width, 1280);
    EXPECT_EQ(d->height, 720);
    EXPECT_FALSE(d->seed);
    EXPECT_LT(d->max_fps, 0);  // the run decides
    EXPECT_FALSE(d->render_scale);  // the settings' or picked from the frame
    auto a = WindowOptionsParser::parse({"--render-scale", "auto"}, err);
    ASSERT_TRUE(a && a->render_scale);
    EXPECT_FALSE(a->render_scale->fixed);
}

TEST(WindowOptions, RefusesBadInputSayingWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Several cases look nearly right. "12abc" starts with digits, but the whole text must be a
    // number. "1e-300" is above zero yet below the 0.001 limit. "nan" compares false with any
    // bound, so a test for being too small or too large would let it through.
    const Case cases[] = {
        {{"--content"}, "--content needs a value"},
        {{"--seed", "-3"}, "--seed wants a whole number"},
        {{"--seed", "12abc"}, "--seed wants a whole number"},
        {{"--screenshot", "a.png"}, "FILE@SECONDS"},
        {{"--screenshot", "@2"}, "FILE@SECONDS"},
        {{"--screenshot", "a.png@-1"}, "FILE@SECONDS"},
        {{"--screenshot", "a.png@soon"}, "FILE@SECONDS"},
        {{"--size", "10x10"}, "--size wants"},
        {{"--render-scale", "0.25"}, "--render-scale wants a share of the window from 0.5 to 1"},
        {{"--render-scale"}, "--render-scale needs a value"},
        {{"--size", "1280"}, "--size wants"},
        {{"--fixed-dt", "0"}, "--fixed-dt wants"},
        {{"--fixed-dt", "1e-300"}, "--fixed-dt wants seconds from 0.001 to 1"},
        {{"--quit-after", "nan"}, "--quit-after wants"},
        {{"--report-from", "-1"}, "--report-from wants"},
        {{"--max-fps", "-5"}, "--max-fps wants"},
        {{"--max-fps", "fast"}, "--max-fps wants"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so a message left by an earlier one cannot satisfy the
        // search below.
        std::string err;
        EXPECT_FALSE(WindowOptionsParser::parse(c.args, err)) << c.args[0];
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

// A run in real time that vsync does not pace is capped at the display's rate; a run that steps a
// fixed time or reports its frames goes as fast as it draws; an asked cap always holds.
TEST(WindowOptions, FrameCapFollowsTheRun) {
    // In asked, a negative number means no wish, 0 asks for no cap and a positive number is the
    // cap itself. A resulting cap of 0 means the run is not held back.
    struct Case {
        double asked;
        bool fixed_step, frame_report, vsync;
        double cap;
    };
    // The display's rate is 75 throughout. The first and last cases differ only in asked: -1 falls
    // back to 75, while 0 stays uncapped. With 30 asked, the result is 30 even though the fixed
    // step, the frame report and vsync would each have lifted the default cap.
    for (const Case c : {Case{-1, false, false, false, 75}, Case{-1, false, false, true, 0},
                         Case{-1, true, false, false, 0}, Case{-1, false, true, false, 0},
                         Case{30, true, true, true, 30}, Case{0, false, false, false, 0}})
        EXPECT_DOUBLE_EQ(FramePacer::cap_for(c.asked, c.fixed_step, c.frame_report, c.vsync, 75),
                         c.cap)
            << c.asked << c.fixed_step << c.frame_report << c.vsync;
}

}  // namespace
}  // namespace qv::window
