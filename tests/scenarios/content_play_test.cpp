#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

const std::filesystem::path kContent = QV_SOURCE_DIR "/content";

std::filesystem::path scratch(const std::string& what) {
    auto dir = std::filesystem::temp_directory_path() /
               ("qv-play-" + std::to_string(::getpid()) + "-" + what);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Plays a script of content/play on the real content; returns the exit status and leaves the
// JSON-lines trace in `trace`.
int play(const std::filesystem::path& script, const std::filesystem::path& work,
         const std::string& extra = "") {
    std::string cmd = std::string(QV_SIM_BINARY) + " --content " + kContent.string() +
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
        if (e.path().extension() == ".qvs" && e.path().stem() != "playthrough")
            out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Every level of every mode is won by its play script, from a fresh install through the menu.
class LevelPlayTest : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelPlayTest, ScriptWinsTheLevel) {
    auto work = scratch(GetParam());
    EXPECT_EQ(play(kContent / "play" / (GetParam() + ".qvs"), work), 0)
        << read(work / "stderr.txt");
    std::filesystem::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Content, LevelPlayTest, ::testing::ValuesIn(level_scripts()),
                         [](const auto& info) { return info.param; });

TEST(LevelPlayScripts, EveryModeHasEightLevelScripts) {
    auto scripts = level_scripts();
    for (const char* scene : {"GameplayCountryCars", "GamPlayPoliceCars", "StuntModeGameplay"})
        for (int n = 1; n <= 8; ++n)
            EXPECT_NE(std::find(scripts.begin(), scripts.end(),
                                std::string(scene) + "_level" + std::to_string(n)),
                      scripts.end())
                << scene << " level " << n;
}

// The road of one level, from the consent scene to the next level and back to the menu: the
// scene loads, the analytics events and the ad requests of each step, in order.
TEST(Playthrough, FollowsTheRoadOfALevelInOrder) {
    auto work = scratch("road");
    ASSERT_EQ(play(kContent / "play" / "playthrough.qvs", work), 0) << read(work / "stderr.txt");
    auto trace = trace_of(work);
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
        {{"kind", "ad"}, {"event", "full_screen_opened"}},  // the level's interstitial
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
    std::filesystem::remove_all(work);
}

TEST(Playthrough, SameSeedGivesTheSameTrace) {
    auto a = scratch("seed-a");
    auto b = scratch("seed-b");
    ASSERT_EQ(play(kContent / "play" / "playthrough.qvs", a, "--seed 7"), 0);
    ASSERT_EQ(play(kContent / "play" / "playthrough.qvs", b, "--seed 7"), 0);
    auto ta = trace_of(a);
    auto tb = trace_of(b);
    ASSERT_EQ(ta.size(), tb.size());
    for (std::size_t i = 0; i < ta.size(); ++i) {
        // the data folder's own path differs between the two runs
        if (ta[i].dump().find("seed-a") != std::string::npos) continue;
        ASSERT_EQ(ta[i], tb[i]) << "line " << i;
    }
    std::filesystem::remove_all(a);
    std::filesystem::remove_all(b);
}

}  // namespace
