#include <sys/wait.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/window/png_reader.h"

// Runs the real window on the test content, drawing offscreen through EGL (no display needed),
// plays a short script and checks the screenshots it saves are real pictures: many colours, the
// interface where its anchors put it at each window size, and the title text drawn.
namespace qv::window {
namespace {

namespace fs = std::filesystem;
using testing::Picture;

struct RunResult {
    int status = -1;
    std::string output;
};

RunResult run_window(const std::string& args, const fs::path& out,
                     const char* binary = QV_WINDOW_BINARY) {
    fs::create_directories(out);
    const fs::path log = out / "run.log";
    // Mesa and D-Bus keep memory to the end of a GL process; the leak check is for our code.
    const std::string cmd = "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 '" +
                            std::string(binary) + "' " + args + " > '" + log.string() + "' 2>&1";
    RunResult r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    r.output = ss.str();
    return r;
}

std::size_t distinct_colours(const Picture& p) {
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3)
        seen.insert((std::uint32_t{p.rgb[i]} << 16) | (std::uint32_t{p.rgb[i + 1]} << 8) |
                    p.rgb[i + 2]);
    return seen.size();
}

// The same within [x0, x1) x [y0, y1) (rows from the top).
std::size_t distinct_colours(const Picture& p, int x0, int y0, int x1, int y1) {
    std::set<std::uint32_t> seen;
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) {
            const auto* c = p.at(x, y);
            seen.insert((std::uint32_t{c[0]} << 16) | (std::uint32_t{c[1]} << 8) | c[2]);
        }
    return seen.size();
}

// Pixels in [x0, x1) x [y0, y1) (rows from the top) whose colour is near `rgb`.
int count_near(const Picture& p, int x0, int y0, int x1, int y1, std::array<int, 3> rgb, int tol) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) {
            const auto* c = p.at(x, y);
            if (std::abs(c[0] - rgb[0]) <= tol && std::abs(c[1] - rgb[1]) <= tol &&
                std::abs(c[2] - rgb[2]) <= tol)
                ++n;
        }
    return n;
}

const std::array<int, 3> kTitleYellow{255, 255, 0};
const std::array<int, 3> kPauseOrange{242, 140, 25};
const std::array<int, 3> kCalendarGold{242, 191, 51};
const std::array<int, 3> kCloseRed{217, 51, 51};
const std::array<int, 3> kBannerPaper{245, 245, 230};
const std::array<int, 3> kBannerUnderShade{98, 98, 92};  // behind a dialog's 60% shade

class WindowRun : public ::testing::Test {
protected:
    fs::path out_ = fs::path(QV_WINDOW_TEST_OUT) /
                    ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string content_ = std::string(QV_SOURCE_DIR) + "/tests/window/content";
    void SetUp() override { fs::remove_all(out_); }
    std::string common() const {
        return "--content '" + content_ + "' --data-dir '" + (out_ / "data").string() + "' ";
    }
};

TEST_F(WindowRun, PlaysAScriptAndSavesRealPictures) {
    const RunResult r = run_window(
        common() + "--script '" + content_ + "/drive.qvs' --fixed-dt 0.0166666667 " +
            "--screenshot '" + (out_ / "start.png").string() + "@0.5' " + "--screenshot '" +
            (out_ / "driving.png").string() + "@2' " + "--quit-after 2.2 --frame-report",
        out_);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("frames "), std::string::npos) << r.output;
    // The window checks the script's expectations as the simulator does.
    EXPECT_EQ(r.output.find("drive.qvs:"), std::string::npos) << r.output;
    // By name, by a tap on its pixels and by the back key; the disabled button takes no tap.
    std::size_t clicks = 0;
    for (auto at = r.output.find("clicked PauseButton"); at != std::string::npos;
         at = r.output.find("clicked PauseButton", at + 1))
        ++clicks;
    EXPECT_EQ(clicks, 3u) << r.output;
    EXPECT_EQ(r.output.find("clicked DriveButton"), std::string::npos) << r.output;
    for (const char* name : {"start.png", "driving.png"}) {
        std::string err;
        auto pic = testing::read_png(out_ / name, err);
        ASSERT_TRUE(pic) << name << ": " << err;
        EXPECT_EQ(pic->width, 1280);
        EXPECT_EQ(pic->height, 720);
        // Sky, ground, road, lit boxes, glows and text edges: a real picture has thousands.
        EXPECT_GT(distinct_colours(*pic), 2000u) << name;
        // "QUORVANE TEST" in yellow along the top bar, centred.
        EXPECT_GT(count_near(*pic, 380, 5, 900, 75, kTitleYellow, 40), 800) << name;
        EXPECT_EQ(count_near(*pic, 0, 100, 1280, 720, kTitleYellow, 10), 0) << name;
        // The pause button in the top right corner, 20 in and 100 down.
        EXPECT_GT(count_near(*pic, 1150, 100, 1260, 210, kPauseOrange, 12), 110 * 110 * 8 / 10)
            << name;
    }
}

TEST_F(WindowRun, LaysTheInterfaceOutForAnotherWindowSize) {
    const RunResult r = run_window(common() + "--size 800x600 --fixed-dt 0.05 --screenshot '" +
                                       (out_ / "small.png").string() + "@0.2' --quit-after 0.3",
                                   out_);
    ASSERT_EQ(r.status, 0) << r.output;
    std::string err;
    auto pic = testing::read_png(out_ / "small.png", err);
    ASSERT_TRUE(pic) << err;
    EXPECT_EQ(pic->width, 800);
    EXPECT_EQ(pic->height, 600);
    // At 0.625 pixels per reference pixel the button keeps its corner and shrinks.
    EXPECT_GT(count_near(*pic, 720, 64, 786, 130, kPauseOrange, 12), 66 * 66 * 8 / 10);
    EXPECT_GT(count_near(*pic, 237, 3, 563, 47, kTitleYellow, 40), 300);
}

TEST_F(WindowRun, ShowsTheServicesAndTakesTapsOnTheirControls) {
    const std::string content = std::string(QV_SOURCE_DIR) + "/tests/window/services_content";
    auto shot = [&](const char* name, const char* at) {
        return "--screenshot '" + (out_ / name).string() + "@" + at + "' ";
    };
    const RunResult r =
        run_window("--content '" + content + "' --data-dir '" + (out_ / "data").string() +
                       "' --script '" + content + "/play.qvs' --fixed-dt 0.0166666667 " +
                       shot("services.png", "1.0") + shot("interstitial.png", "2.4") +
                       shot("closed.png", "2.9") + shot("claimed.png", "3.4") + "--quit-after 3.5",
                   out_, QV_PROBE_BINARY);
    ASSERT_EQ(r.status, 0) << r.output;
    std::string err;
    auto services = testing::read_png(out_ / "services.png", err);
    auto interstitial = testing::read_png(out_ / "interstitial.png", err);
    auto closed = testing::read_png(out_ / "closed.png", err);
    auto claimed = testing::read_png(out_ / "claimed.png", err);
    ASSERT_TRUE(services && interstitial && closed && claimed) << err;
    // The calendar with day 1 to claim, over the scene with the bottom banner.
    EXPECT_GT(count_near(*services, 110, 280, 235, 430, kCalendarGold, 12), 100 * 120);
    EXPECT_GT(count_near(*services, 0, 640, 1280, 720, kBannerUnderShade, 12), 1000);
    // The interstitial covers everything but its close cross.
    EXPECT_GT(count_near(*interstitial, 1204, 20, 1260, 76, kCloseRed, 12), 50 * 50);
    EXPECT_EQ(count_near(*interstitial, 110, 280, 235, 430, kCalendarGold, 12), 0);
    // Closed with the cross: the calendar is back; day 1 claimed: it is gone and the banner
    // shows undimmed.
    EXPECT_GT(count_near(*closed, 110, 280, 235, 430, kCalendarGold, 12), 100 * 120);
    EXPECT_EQ(count_near(*claimed, 110, 280, 235, 430, kCalendarGold, 12), 0);
    EXPECT_GT(count_near(*claimed, 0, 640, 1280, 720, kBannerPaper, 12), 1000);
    EXPECT_TRUE(fs::exists(out_ / "data" / "calendar.json"));
}

// A level script means in the window what it means headless: the same settings, the same hit
// test for its taps, the run ending with the script. Small, so that it plays quickly.
TEST_F(WindowRun, ALevelScriptHoldsAsItDoesHeadless) {
    const std::string content = std::string(QV_SOURCE_DIR) + "/content";
    const RunResult r = run_window(
        "--content '" + content + "' --data-dir '" + (out_ / "data").string() + "' --script '" +
            content + "/play/GamPlayPoliceCars_level1.qvs' --fixed-dt 0.0166667 --size 320x180",
        out_);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("expectation failed"), std::string::npos) << r.output;
}

// The authored game, as a player sees it: the menu, the garage, career level 1 being driven and
// its completion panel, each a real picture with its own marks where the content puts them.
TEST_F(WindowRun, PlaysTheRealGameFromConsentToACompletedLevel) {
    const std::string content = std::string(QV_SOURCE_DIR) + "/content";
    const std::string script = std::string(QV_SOURCE_DIR) + "/tests/window/real/play.qvs";
    struct Shot {
        const char* name;
        const char* at;
        std::array<int, 4> box;  // x0 y0 x1 y1, rows from the top
        std::array<int, 3> colour;
        int at_least;
    };
    const std::array<int, 3> gold{255, 209, 51}, play_green{51, 178, 89}, car_blue{59, 95, 251};
    const Shot shots[] = {
        {"menu.png", "17.3", {100, 25, 420, 115}, gold, 2000},         // "QUORVANE"
        {"menu.png", "17.3", {50, 155, 300, 215}, play_green, 12000},  // Play
        {"garage.png", "18.8", {200, 30, 380, 90}, gold, 1000},        // "Garage"
        {"level.png", "38", {1178, 3, 1262, 87}, kPauseOrange, 5000},  // the pause button
        {"level.png", "38", {560, 330, 720, 450}, car_blue, 800},      // the car ahead
        {"completion.png", "44.5", {390, 250, 890, 315}, gold, 5000},  // "Level complete!"
    };
    // The mode tiles show the picture of their mode, rendered from its prefab, not a flat colour.
    const fs::path modes = out_ / "modes.png";
    std::string args = "--content '" + content + "' --data-dir '" + (out_ / "data").string() +
                       "' --script '" + script + "' --fixed-dt 0.0166666667 --quit-after 45 ";
    std::set<std::string> named;
    for (const Shot& s : shots)
        if (named.insert(s.name).second)
            args += "--screenshot '" + (out_ / s.name).string() + "@" + s.at + "' ";
    args += "--screenshot '" + modes.string() + "@19.4' ";
    const RunResult r = run_window(args, out_);
    ASSERT_EQ(r.status, 0) << r.output;
    // Every step was taken: no tap missed its button and every ad was up to be closed.
    EXPECT_EQ(r.output.find("play.qvs:"), std::string::npos) << r.output;
    for (const char* button :
         {"TapToPlayButton", "GarageButton", "DriveButton", "CareerLevelButton1", "StartButton"})
        EXPECT_NE(r.output.find(std::string("clicked ") + button), std::string::npos) << button;
    for (const Shot& s : shots) {
        std::string err;
        auto pic = testing::read_png(out_ / s.name, err);
        ASSERT_TRUE(pic) << s.name << ": " << err;
        EXPECT_EQ(pic->width, 1280);
        EXPECT_EQ(pic->height, 720);
        EXPECT_GT(distinct_colours(*pic), 2000u) << s.name;
        EXPECT_GT(count_near(*pic, s.box[0], s.box[1], s.box[2], s.box[3], s.colour, 30),
                  s.at_least)
            << s.name << " at " << s.box[0] << "," << s.box[1];
    }
    std::string err;
    auto tiles = testing::read_png(modes, err);
    ASSERT_TRUE(tiles) << err;
    // The career tile above its title band: street, houses, sky and the car.
    EXPECT_GT(distinct_colours(*tiles, 215, 205, 468, 338), 1500u);
}

TEST_F(WindowRun, RefusesABadScriptBeforeOpeningTheWindow) {
    fs::create_directories(out_);
    std::ofstream(out_ / "bad.qvs") << "wait 1\ndrive fast\n";
    const RunResult r =
        run_window(common() + "--script '" + (out_ / "bad.qvs").string() + "'", out_);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("bad.qvs:2: usage: drive"), std::string::npos) << r.output;
}

TEST_F(WindowRun, ReportsContentThatDoesNotLoad) {
    const RunResult r = run_window("--content '" + (out_ / "nowhere").string() + "' --data-dir '" +
                                       (out_ / "data").string() + "' --quit-after 0.1",
                                   out_);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("nowhere"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace qv::window
