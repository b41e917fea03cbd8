#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/scene_loader.h"
#include "game/menu/level_button_grid.h"
#include "tests/support/temp_folder.h"

namespace {

const std::filesystem::path kContent = QV_SOURCE_DIR "/content";

using qv::test_support::TempFolder;

// Plays a script of content/play on the real content; returns the exit status and leaves the
// JSON-lines trace in `trace`.
int play(const std::filesystem::path& script, const std::filesystem::path& work,
         const std::string& extra = "", const std::filesystem::path& content = kContent) {
    std::string cmd = std::string(QV_SIM_BINARY) + " --content " + content.string() +
                      " --data-dir " + (work / "data").string() + " --fresh --trace " +
                      (work / "trace.jsonl").string() + " " + extra + " " + script.string() +
                      " 2> " + (work / "stderr.txt").string();
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string read(const std::filesystem::path& f) {
    std::ifstream in(f);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<nlohmann::json> trace_of(const std::filesystem::path& work) {
    std::vector<nlohmann::json> out;
    std::ifstream in(work / "trace.jsonl");
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    return out;
}

std::vector<std::string> level_scripts() {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(kContent / "play"))
        if (e.path().extension() == ".qvs" &&
            e.path().stem().string().find("_level") != std::string::npos)
            out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Every level of every mode is won by its play script, from a fresh install through the menu.
class LevelPlayTest : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelPlayTest, ScriptWinsTheLevel) {
    const TempFolder work("qv-play-" + GetParam());
    EXPECT_EQ(play(kContent / "play" / (GetParam() + ".qvs"), work.path()), 0)
        << read(work / "stderr.txt");
}

INSTANTIATE_TEST_SUITE_P(Content, LevelPlayTest, ::testing::ValuesIn(level_scripts()),
                         [](const auto& info) { return info.param; });

// From the third level of each mode on, the gas held down and the wheel left alone win nothing:
// the road bends, crosses or climbs to a jump before the goal, and no barrier on the ground steers
// the car round a bend. The level's own script brings the car to the start; then only the gas.
std::vector<std::string> held_gas_levels() {
    std::vector<std::string> out;
    for (const std::string& s : level_scripts())
        if (std::stoi(s.substr(s.rfind("_level") + 6)) >= 3) out.push_back(s);
    return out;
}

class HeldGasTest : public ::testing::TestWithParam<std::string> {};

TEST_P(HeldGasTest, HoldingTheGasAloneWinsNothing) {
    const TempFolder work("qv-held-gas-" + GetParam());
    std::istringstream level(read(kContent / "play" / (GetParam() + ".qvs")));
    std::ofstream held(work / "held.qvs");
    std::string unlocked;  // the mode's unlocked-levels count before the level
    for (std::string line; std::getline(level, line);) {
        if (line.rfind("drive-to ", 0) == 0) break;
        if (line.rfind("pref int levelsUnlocked", 0) == 0) unlocked = line.substr(9);
        held << line << "\n";
    }
    ASSERT_FALSE(unlocked.empty()) << "the script opens no levels";
    held << "drive 1 0 60\nexpect inactive YouWinPanel\nexpect pref " << unlocked << "\n";
    held.close();
    EXPECT_EQ(play(work / "held.qvs", work.path()), 0) << read(work / "stderr.txt");
}

INSTANTIATE_TEST_SUITE_P(Content, HeldGasTest, ::testing::ValuesIn(held_gas_levels()),
                         [](const auto& info) { return info.param; });

TEST(LevelPlayScripts, EveryLevelOfEveryModeHasAScript) {
    auto scripts = level_scripts();
    for (const char* scene : {"GameplayCountryCars", "GamPlayPoliceCars", "StuntModeGameplay"}) {
        const int levels = qv::game::LevelButtonGrid::LevelCount(
            qv::SceneLoader::read_json(kContent / "scenes" / (std::string(scene) + ".json")));
        EXPECT_GE(levels, 1) << scene;
        for (int n = 1; n <= levels; ++n)
            EXPECT_NE(std::find(scripts.begin(), scripts.end(),
                                std::string(scene) + "_level" + std::to_string(n)),
                      scripts.end())
                << scene << " level " << n;
    }
}

// A level added to a copy of the content by one file and one line of its scene: the menu shows
// its button, the level plays, its script wins it, and the mode ends after it.
TEST(AddedLevel, OneFileAndOneLineMakeALevelTheMenuOpensAndItsScriptWins) {
    const std::filesystem::path fixture = QV_SOURCE_DIR "/tests/added_level";
    const TempFolder work("qv-play-added-level");
    const auto content = work / "content";
    std::filesystem::copy(kContent, content, std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(fixture / "CareerLevel16.json",
                               content / "prefabs" / "levels" / "CareerLevel16.json");
    const auto scene = content / "scenes" / "GamPlayPoliceCars.json";
    std::stringstream edited;
    int added = 0;
    {
        std::ifstream in(scene);
        for (std::string line; std::getline(in, line);) {
            edited << line << "\n";
            if (line.find("\"levels/CareerLevel15\"") != std::string::npos) {
                edited << "  {\"prefab\": \"levels/CareerLevel16\"},\n";
                ++added;
            }
        }
    }
    ASSERT_EQ(added, 1);
    std::ofstream(scene) << edited.str();
    EXPECT_EQ(play(fixture / "GamPlayPoliceCars_level16.qvs", work.path(), "", content), 0)
        << read(work / "stderr.txt");
}

// The road of one level, from the consent scene to the next level and back to the menu: the
// scene loads, the analytics events and the ad requests of each step, in order.
TEST(Playthrough, FollowsTheRoadOfALevelInOrder) {
    const TempFolder work("qv-play-road");
    ASSERT_EQ(play(kContent / "play" / "playthrough.qvs", work.path()), 0)
        << read(work / "stderr.txt");
    auto trace = trace_of(work.path());
    std::size_t at = 0;
    // Finds the next trace line, from where the previous step was found, holding these fields.
    auto next = [&](const nlohmann::json& fields) {
        for (std::size_t i = at; i < trace.size(); ++i) {
            bool all = true;
            for (auto& [k, v] : fields.items()) all &= trace[i].contains(k) && trace[i][k] == v;
            if (all) {
                at = i + 1;
                return true;
            }
        }
        return false;
    };
    const std::vector<nlohmann::json> road = {
        {{"kind", "scene"}, {"scene", "Consent"}},
        {{"kind", "remote"}, {"call", "fetch"}},
        {{"kind", "scene"}, {"scene", "Splash"}},
        {{"kind", "scene"}, {"scene", "MainMenu"}},
        {{"kind", "analytics"}, {"name", "MainMenu_Home"}},
        {{"kind", "analytics"}, {"name", "MainMenu_ModeSelection"}},
        {{"kind", "analytics"}, {"name", "MainMenu_LevelSelection_Mode_2"}},
        {{"kind", "scene_load_started"}, {"scene", "GamPlayPoliceCars"}},
        {{"kind", "analytics"}, {"name", "Level_Started_Mode2_1"}},
        {{"kind", "scene"}, {"scene", "GamPlayPoliceCars"}},
        {{"kind", "analytics"}, {"name", "Level_Started_PoliceCarMode_1"}},
        {{"kind", "trigger"}, {"trigger", "Coin0"}},
        {{"kind", "prefs"}},  // a coin pickup flushes the store
        {{"kind", "trigger"}, {"trigger", "Goal"}},
        {{"kind", "analytics"}, {"name", "Level_Completed_Mode2_1"}},
        {{"kind", "scene"}, {"scene", "GamPlayPoliceCars"}},  // the next level
        {{"kind", "analytics"}, {"name", "Level_Started_PoliceCarMode_2"}},
        {{"kind", "trigger"}, {"trigger", "Goal"}},
        {{"kind", "analytics"}, {"name", "Level_Completed_Mode2_2"}},
        {{"kind", "scene"}, {"scene", "MainMenu"}},
    };
    for (const auto& step : road) EXPECT_TRUE(next(step)) << "missing, in order: " << step.dump();
}

// Full-screen ads come at natural breaks, not on navigation taps: the tour of every menu screen
// meets at most two, and a level played from its button to its end at most one.
int full_screen_ads(const std::vector<nlohmann::json>& trace, double from_t = 0) {
    int n = 0;
    for (const auto& e : trace)
        if (e.value("kind", "") == "ad" && e.contains("full_screen") && e.value("up", false) &&
            e.value("t", 0.0) >= from_t)
            ++n;
    return n;
}

// The garage keeps one lock panel up at a time, brings the Drive button back, says what Restore
// gave back, and leaves on the car only what the player owns.
TEST(GarageTour, TriedOnIsNotWornAndRestoreSaysWhat) {
    const TempFolder work("qv-play-garage");
    EXPECT_EQ(play(kContent / "play" / "garage_tour.qvs", work.path()), 0)
        << read(work / "stderr.txt");
}

TEST(AdPacing, MenuTourMeetsAtMostTwoFullScreenAds) {
    const TempFolder work("qv-play-tour");
    ASSERT_EQ(play(kContent / "play" / "menu_tour.qvs", work.path()), 0)
        << read(work / "stderr.txt");
    const int ads = full_screen_ads(trace_of(work.path()));
    std::printf("menu tour: %d full-screen ad(s)\n", ads);
    EXPECT_LE(ads, 2);
}

TEST(AdPacing, ALevelFromItsButtonToItsEndMeetsAtMostOneInterstitial) {
    for (const char* level :
         {"GamPlayPoliceCars_level1", "GameplayCountryCars_level1", "StuntModeGameplay_level1"}) {
        const TempFolder work("qv-play-pace-" + std::string(level));
        ASSERT_EQ(play(kContent / "play" / (std::string(level) + ".qvs"), work.path()), 0)
            << read(work / "stderr.txt");
        const auto trace = trace_of(work.path());
        double tapped = -1;
        for (const auto& e : trace)
            if (e.value("kind", "") == "click" &&
                e.value("button", "").find("LevelButton") != std::string::npos)
                tapped = e.value("t", 0.0);
        ASSERT_GE(tapped, 0) << level;
        const int ads = full_screen_ads(trace, tapped);
        std::printf("%s: %d full-screen ad(s) from the level button on\n", level, ads);
        EXPECT_LE(ads, 1) << level;
    }
}

// Ten minutes of play, from a fresh install: no two full-screen ads that the player did not
// ask for (interstitials, app-open ads) come within the network's cap of 120 s of each other,
// and the first waits a whole cap after the install.
TEST(AdPacing, TenMinutesOfPlayMeetNoTwoUnaskedAdsWithinTheCap) {
    const TempFolder work("qv-play-ten");
    ASSERT_EQ(play(kContent / "play" / "ten_minutes.qvs", work.path()), 0)
        << read(work / "stderr.txt");
    const auto trace = trace_of(work.path());
    ASSERT_FALSE(trace.empty());
    std::vector<double> unasked;
    int capped = 0;
    for (const auto& e : trace) {
        if (e.value("kind", "") != "ad") continue;
        const std::string kind = e.value("full_screen", "");
        if ((kind == "interstitial" || kind == "app_open") && e.value("up", false))
            unasked.push_back(e.value("t", 0.0));
        if (e.value("reason", "") == "frequency_cap") ++capped;
    }
    const double minutes = trace.back().value("t", 0.0) / 60;
    std::printf("%.1f minutes: %zu unasked full-screen ad(s), %d request(s) capped\n", minutes,
                unasked.size(), capped);
    EXPECT_GE(minutes, 10.0);
    ASSERT_FALSE(unasked.empty()) << "the script should meet the ads it spaces";
    EXPECT_GE(unasked.front(), 120.0);
    for (std::size_t i = 1; i < unasked.size(); ++i)
        EXPECT_GE(unasked[i] - unasked[i - 1], 120.0) << "at " << unasked[i] << " s";
}

// The interface keeps clear of the ads on its own: the tour's layout checks hold at every
// screen size, while the same screens laid out over the whole window have controls under the
// banner.
TEST(AdLayout, WithoutTheReservedStripsTheBannerCoversControls) {
    const TempFolder work("qv-play-strips");
    std::ofstream(work / "off.qvs")
        << read(kContent / "play" / "menu_tour.qvs") << "set layout.ad_strips off\nexpect layout\n";
    EXPECT_EQ(play(work / "off.qvs", work.path()), 1);
    EXPECT_NE(read(work / "stderr.txt").find("under the banner"), std::string::npos)
        << read(work / "stderr.txt");
}

// Every panel a level or the menu shows together with the medium rectangle moves clear of it at
// every checked size: the menu's exit question and tap-to-play panel, the level's loading and
// objective, the pause menu and its confirmation, the completion panel and the game over. The
// shipped values keep the rectangle off the loading, objective and pause panels and the cap
// spaces the interstitials; both are set here so that every moment still meets the rectangle,
// and each full-screen ad ends as it comes, since the game holds behind it.
TEST(AdLayout, EveryPanelShownWithTheRectangleKeepsClearOfIt) {
    const TempFolder work("qv-play-rectangle");
    std::ofstream(work / "moments.qvs") << R"(set remote_config.Rec_OnLoading true
set remote_config.Rec_OnPause true
set ads.full_screen.cap_seconds 0
set ads.full_screen.duration_seconds 0
wait 1.5
pref int levelsUnlocked2 8
wait 15
tap TapToPlayButton
tap ExitButton
wait 1
expect ad rectangle shown
expect layout
tap ExitNo
tap PlayButton
tap CareerModeButton
tap CareerNextButton
tap CareerLevelButton3
wait 1
expect ad rectangle shown
expect layout
wait 6
expect active TapToPlayPanel
expect layout
tap StartButton
wait 1
expect active ObjectivePanel
expect ad rectangle shown
expect layout
wait 6
tap PauseButton
wait 0.5
expect ad rectangle shown
expect layout
tap HomeButton
expect active MainMenuConfirm
expect layout
tap ConfirmNo
tap ResumeButton
drive-to Levels/CareerLevel3/Goal
wait 6.5
expect active MainPanel
expect ad rectangle shown
expect layout
tap ReplayButton
wait 88
expect active gameoverPanel
expect ad rectangle shown
wait 1
expect layout
)";
    EXPECT_EQ(play(work / "moments.qvs", work.path()), 0) << read(work / "stderr.txt");
}

// The screenshot scripts still reach the moments they take (tools/screenshots plays them in the
// window; the tour needs the window's back key, the others play here too).
TEST(ScreenshotScripts, ReachTheMomentsTheyTake) {
    const std::filesystem::path dir = QV_SOURCE_DIR "/docs/screenshots";
    int played = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".qvs" || e.path().stem() == "tour") continue;
        const TempFolder work("qv-play-shots-" + e.path().stem().string());
        EXPECT_EQ(play(e.path(), work.path()), 0) << e.path() << "\n" << read(work / "stderr.txt");
        ++played;
    }
    EXPECT_GE(played, 1);
}

TEST(Playthrough, SameSeedGivesTheSameTrace) {
    const TempFolder a("qv-play-seed-a");
    const TempFolder b("qv-play-seed-b");
    ASSERT_EQ(play(kContent / "play" / "playthrough.qvs", a.path(), "--seed 7"), 0);
    ASSERT_EQ(play(kContent / "play" / "playthrough.qvs", b.path(), "--seed 7"), 0);
    auto ta = trace_of(a.path());
    auto tb = trace_of(b.path());
    ASSERT_EQ(ta.size(), tb.size());
    for (std::size_t i = 0; i < ta.size(); ++i) {
        // the data folder's own path differs between the two runs
        if (ta[i].dump().find("seed-a") != std::string::npos) continue;
        ASSERT_EQ(ta[i], tb[i]) << "line " << i;
    }
}

}  // namespace
