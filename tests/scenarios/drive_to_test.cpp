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

}  // namespace
