#include "apps/window/window_script.h"

#include <map>
#include <optional>

#include <gtest/gtest.h>

namespace qv::window {
namespace {

class RecordingHost : public ScriptHost {
public:
    bool tap(const std::string& object, std::string& err) override {
        log.push_back("tap " + object);
        if (object == "Missing") {
            err = "no object 'Missing'";
            return false;
        }
        return true;
    }
    void set_axis(const std::string& axis, float value) override { axes[axis] = value; }
    bool set_service(const std::string& name, const std::string& value, std::string&) override {
        log.push_back("set " + name + " " + value);
        return true;
    }
    void back() override { log.push_back("back"); }
    void press(float x, float y) override { log.push_back("press " + pixel(x, y)); }
    void release(float x, float y) override { log.push_back("release " + pixel(x, y)); }
    void click(float x, float y) override { log.push_back("click " + pixel(x, y)); }
    bool close_ad(std::string& err) override {
        log.push_back("close-ad");
        err = "no full-screen ad is up";
        return ad_up;
    }
    bool call(const std::string& target, const std::string& op,
              const std::optional<std::string>& arg, std::string&) override {
        log.push_back("call " + target + " " + op + (arg ? " [" + *arg + "]" : ""));
        return true;
    }
    static std::string pixel(float x, float y) {
        return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
    }
    bool ad_up = true;
    void note(const std::string& line) override { notes.push_back(line); }

    std::vector<std::string> log, notes;
    std::map<std::string, float> axes;
};

TEST(WindowScript, PlaysActionsOnTheClockAndSkipsWhatOnlyTheSimulatorMeans) {
    std::string err;
    auto s = WindowScript::parse(
        "# a comment\n"
        "tap StartButton\n"
        "wait 1\n"
        "drive 1 -0.5 2   # full throttle, a little left\n"
        "expect scene Level\n"
        "set ads.banner.fill nofill\n"
        "tap Missing\n"
        "back\n"
        "click 10 20\n",
        "play.qvs", err);
    ASSERT_TRUE(s) << err;
    ASSERT_EQ(s->skipped().size(), 1u);
    EXPECT_NE(s->skipped()[0].find("play.qvs:5"), std::string::npos) << s->skipped()[0];

    RecordingHost host;
    s->step(0, host);
    EXPECT_EQ(host.log, (std::vector<std::string>{"tap StartButton"}));
    s->step(0.99, host);
    EXPECT_TRUE(host.axes.empty());
    s->step(1.0, host);
    EXPECT_FLOAT_EQ(host.axes["Vertical"], 1);
    EXPECT_FLOAT_EQ(host.axes["Horizontal"], -0.5f);
    s->step(2.5, host);
    EXPECT_FLOAT_EQ(host.axes["Vertical"], 1);
    EXPECT_FALSE(s->done());
    s->step(3.0, host);
    EXPECT_FLOAT_EQ(host.axes["Vertical"], 0);  // the drive ends by letting go
    EXPECT_FLOAT_EQ(host.axes["Horizontal"], 0);
    EXPECT_EQ(host.log, (std::vector<std::string>{"tap StartButton", "set ads.banner.fill nofill",
                                                  "tap Missing", "back", "click 10 20"}));
    ASSERT_EQ(host.notes.size(), 1u);
    EXPECT_NE(host.notes[0].find("play.qvs:7: no object 'Missing'"), std::string::npos);
    EXPECT_TRUE(s->done());
}

TEST(WindowScript, HoldsBrakesAndFingersForTheirTimeAndCountsFrames) {
    std::string err;
    auto s = WindowScript::parse(
        "frames 2\n"
        "call \"GameManager@Game Manager\" OpenLevel 3\n"
        "call GameObject@Hint SetActive false # hide it\n"
        "brake 0.5\n"
        "hold 100 650 1\n"
        "close-ad\n"
        "expect text Label \"a # in quotes\"\n",
        "p.qvs", err);
    ASSERT_TRUE(s) << err;
    EXPECT_EQ(s->skipped().size(), 1u);
    RecordingHost host;
    host.ad_up = false;
    s->step(0, host);  // the first of the two frames
    EXPECT_TRUE(host.log.empty());
    s->step(0.01, host);
    EXPECT_TRUE(host.log.empty());
    s->step(0.02, host);
    EXPECT_EQ(host.log, (std::vector<std::string>{"call GameManager@Game Manager OpenLevel [3]",
                                                  "call GameObject@Hint SetActive [false]"}));
    EXPECT_FLOAT_EQ(host.axes["Brake"], 1);
    s->step(0.52, host);
    EXPECT_FLOAT_EQ(host.axes["Brake"], 0);
    EXPECT_EQ(host.log.back(), "press 100 650");
    s->step(1.0, host);
    EXPECT_EQ(host.log.back(), "press 100 650");
    s->step(1.52, host);
    EXPECT_EQ(host.log, (std::vector<std::string>{"call GameManager@Game Manager OpenLevel [3]",
                                                  "call GameObject@Hint SetActive [false]",
                                                  "press 100 650", "release 100 650", "close-ad"}));
    ASSERT_EQ(host.notes.size(), 1u);  // no ad was up to close
    EXPECT_NE(host.notes[0].find("p.qvs:6: no full-screen ad"), std::string::npos);
    EXPECT_TRUE(s->done());
}

TEST(WindowScript, RefusesMalformedActionsNamingTheLine) {
    struct Case {
        const char* text;
        const char* says;
    };
    for (const Case c :
         {Case{"wait", "s.qvs:1: wait wants"}, Case{"wait -1", "s.qvs:1: wait wants"},
          Case{"\n\nwait soon", "s.qvs:3: wait wants"}, Case{"tap", "s.qvs:1: tap wants"},
          Case{"tap A B", "s.qvs:1: tap wants"}, Case{"drive 1 0", "s.qvs:1: drive wants"},
          Case{"drive 1 x 2", "drive: 'x' is not a number"},
          Case{"drive 1 0 -2", "must not be negative"},
          Case{"set ads.latency", "s.qvs:1: set wants"}, Case{"back now", "back takes nothing"},
          Case{"click 10", "s.qvs:1: click wants X Y"},
          Case{"click 10 -5", "click: '-5' is not a pixel"},
          Case{"frames 1.5", "s.qvs:1: frames wants"}, Case{"brake", "s.qvs:1: brake wants"},
          Case{"call Only", "s.qvs:1: call wants"}, Case{"close-ad now", "takes nothing"},
          Case{"hold 10 10", "hold wants X Y SECONDS"},
          Case{"tap \"Open", "s.qvs:1: a quoted text is not closed"}}) {
        std::string err;
        EXPECT_FALSE(WindowScript::parse(c.text, "s.qvs", err)) << c.text;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace qv::window
