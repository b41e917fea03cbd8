#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/scenarios/sim_process.h"
#include "tests/support/temp_folder.h"

namespace {

const std::filesystem::path kContent = QV_SOURCE_DIR "/content";

using qv::scenario_test::read_file;
using qv::scenario_test::run_sim;
using qv::test_support::TempFolder;

// The level scripts that drive with `drive-to`: they say where to go, not how, so they must
// win whatever car the level gives the player.
std::vector<std::string> drive_to_scripts() {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(kContent / "play")) {
        const std::string stem = e.path().stem().string();
        if (e.path().extension() == ".qvs" && stem.find("_level") != std::string::npos &&
            read_file(e.path()).find("\ndrive-to ") != std::string::npos)
            out.push_back(stem);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Replaces `from` (which must be there) in a content file.
void edit(const std::filesystem::path& file, const std::string& from, const std::string& to) {
    std::string text = read_file(file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << file << " no longer holds " << from;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary) << text;
}

// The police car made heavier, as the test below drives it.
void make_heavier(const std::filesystem::path& content) {
    const auto car = content / "prefabs" / "PoliceCar.json";
    edit(car, R"("type": "RigidBody", "mass": 1200)", R"("type": "RigidBody", "mass": 2000)");
    edit(car, R"({"type": "CarController"})", R"({"type": "CarController", "corneringGrip": 0.8})");
}

class HeavierCar : public ::testing::TestWithParam<std::string> {};

// The police car made two thirds heavier on the same motor and brakes, with tyres that give up
// sooner in a bend: it gathers speed slower, stops in longer and must take bends slower. The
// follower finds that out as it drives, and every drive-to script still wins.
TEST_P(HeavierCar, LevelScriptStillWins) {
    const TempFolder work("qv-heavy-" + GetParam());
    const auto content = work / "content";
    std::filesystem::copy(kContent, content, std::filesystem::copy_options::recursive);
    make_heavier(content);
    const auto result = run_sim({"--content", content.string(), "--data-dir",
                                 (work / "data").string(), "--fresh",
                                 (kContent / "play" / (GetParam() + ".qvs")).string()},
                                work.path());
    EXPECT_EQ(result.exit_code, 0) << result.all();
}

INSTANTIATE_TEST_SUITE_P(Content, HeavierCar, ::testing::ValuesIn(drive_to_scripts()),
                         [](const auto& info) { return info.param; });

// Career level 7 made a chase: its goal rides on a suspect that sets off when the player does,
// past the first bend; drive-to follows it round the level's bends and hill until it catches
// it, on the police car and on the heavier one.
class Chase : public ::testing::TestWithParam<bool> {};

TEST_P(Chase, DriveToCatchesTheSuspect) {
    const TempFolder work("qv-chase");
    const auto content = work / "content";
    std::filesystem::copy(kContent, content, std::filesystem::copy_options::recursive);
    if (GetParam()) make_heavier(content);
    edit(content / "prefabs" / "levels" / "CareerLevel7.json",
         R"({"prefab": "PoliceCar", "name": "PlayerCar", "position": [0, 0.45, 0]},
  {"prefab": "Goal", "name": "Goal", "components": [{"type": "LevelWinSecond", "YouWinPanel": "YouWinPanel", "MainPanel": "MainPanel", "carController": "../PlayerCar"}]},)",
         R"({"prefab": "PoliceCar", "name": "PlayerCar", "position": [0, 0.45, 0],
   "overrides": {"ArrowPivot": {"components": [{"type": "Arrow", "destination": "../../Suspect/Goal"}]}}},
  {"prefab": "SuspectCar", "name": "Suspect", "position": [-3, 0.45, 100], "rotation": [0, -15, 0],
   "components": [{"type": "Suspect", "speedKmh": 70, "lead": 35}], "children": [
    {"prefab": "CatchZone", "name": "Goal", "components": [{"type": "LevelWinSecond", "YouWinPanel": "YouWinPanel", "MainPanel": "MainPanel", "carController": "../../PlayerCar"}]}]},)");
    std::string script = read_file(kContent / "play" / "GamPlayPoliceCars_level7.qvs");
    const std::string to_goal = "drive-to Levels/CareerLevel7/Goal";
    const auto at = script.find(to_goal);
    ASSERT_NE(at, std::string::npos);
    script.replace(at, to_goal.size(), "drive-to Levels/CareerLevel7/Suspect/Goal");
    std::ofstream(work / "chase.qvs") << script;
    const auto result = run_sim({"--content", content.string(), "--data-dir",
                                 (work / "data").string(), "--fresh", (work / "chase.qvs").string()},
                                work.path());
    EXPECT_EQ(result.exit_code, 0) << result.all();
}

INSTANTIATE_TEST_SUITE_P(Cars, Chase, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Heavier" : "PoliceCar"; });

}  // namespace
