#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "apps/common/game_app.h"
#include "engine/prefs/preferences.h"
#include "engine/prefs/prefs_file.h"
#include "game/progress/keys.h"
#include "tests/engine/prefs_test_support.h"
#include "tests/support/temp_folder.h"

namespace qv::game {
namespace {

namespace fs = std::filesystem;
using prefs_test::FaultyFileOps;
using prefs_test::read_bytes;
using Fault = FaultyFileOps::Fault;

app::AppOptions options_for(const fs::path& data) {
    app::AppOptions options;
    options.content_dir = fs::path(QV_SOURCE_DIR) / "content";
    options.data_dir = data;
    return options;
}

// What a new run would find on disk, read without opening a store (which would tidy the folder
// under the running one).
struct OnDisk {
    bool day_claimed = false;
    int coins = 0;
};

OnDisk on_disk(const fs::path& data) {
    OnDisk d;
    if (auto text = read_bytes(data / "calendar.json"); !text.empty())
        d.day_claimed = !nlohmann::json::parse(text).at("last_claim_day").is_null();
    PrefsValues values;
    std::string why;
    if (auto text = read_bytes(data / "prefs.json"); !text.empty()) {
        EXPECT_TRUE(PrefsFile::decode(text, values, why)) << why;
        if (auto it = values.find(keys::Coins.name); it != values.end())
            d.coins = std::get<int>(it->second);
    }
    return d;
}

std::unique_ptr<app::GameApp> run_to_menu(const fs::path& data) {
    auto app = std::make_unique<app::GameApp>(options_for(data));
    app->start();
    app->runtime().run_for(16.0);  // consent, splash, into the menu
    // and past an app-open ad the menu may have met, which holds the game until it closes
    while (app->runtime().held()) app->runtime().run_frames(1);
    EXPECT_EQ(app->runtime().active_scene_name(), "MainMenu");
    return app;
}

void claim_day_one(app::GameApp& app) {
    app.services().services().calendar.show();
    std::string err;
    ASSERT_TRUE(app.services().claim(1, err)) << err;
}

// A day's claim and its coins reach the disk in that order only: payment first. A kill at any
// frame from the claim on leaves either neither (the day can be claimed again) or both.
TEST(SavedProgressTest, AKillAfterAClaimKeepsTheClaimAndItsCoinsTogetherOrNeither) {
    const test_support::TempFolder data("qv-claim-kill");
    constexpr int kDayOnePays = 100;

    auto first = run_to_menu(data.path());
    const int before = get(first->runtime().prefs(), keys::Coins);
    claim_day_one(*first);
    first->abandon();  // killed before the frame that pays the claim
    first.reset();

    auto second = run_to_menu(data.path());
    EXPECT_EQ(second->services().claimable_day(), 1) << "the unpaid claim is not kept";
    EXPECT_EQ(get(second->runtime().prefs(), keys::Coins), before);
    claim_day_one(*second);
    for (int frame = 0; frame < 5; ++frame) {
        const OnDisk d = on_disk(data.path());
        EXPECT_TRUE(!d.day_claimed || d.coins == before + kDayOnePays)
            << "frame " << frame << " after the claim: the day is claimed on disk, but the coins "
            << "there are " << d.coins;
        second->runtime().run_frames(1);
    }
    second->abandon();
    second.reset();

    auto third = run_to_menu(data.path());
    EXPECT_FALSE(third->services().claimable_day()) << "the paid claim is kept";
    EXPECT_EQ(get(third->runtime().prefs(), keys::Coins), before + kDayOnePays);
    third->abandon();
}

struct SaveFault {
    const char* name;
    Fault fault;
    const char* reason;  // what the player reads
};

class SaveFailureTest : public ::testing::TestWithParam<SaveFault> {};

int save_notices(const Runtime& rt) {
    int n = 0;
    for (const Notice& notice : rt.notices())
        if (notice.text.starts_with("Your progress could not be saved")) ++n;
    return n;
}

// The player hears of a failing save once per streak of failures, in the notices the window
// shows and the simulator traces; the last good save stays as it was; and the game keeps
// trying, so the progress lands once the disk takes it again, with no new save from the game.
TEST_P(SaveFailureTest, ThePlayerIsToldOncePerStreakAndTheGameKeepsTrying) {
    const test_support::TempFolder data("qv-save-fault");
    auto ops = std::make_shared<FaultyFileOps>();
    auto options = options_for(data.path());
    options.prefs_file_ops = ops;
    nlohmann::json traced = nlohmann::json::array();
    options.on_runtime = [&](Runtime& rt) {
        rt.trace_sink = [&](const nlohmann::json& e) {
            if (e.value("kind", "") == "notice") traced.push_back(e);
        };
    };
    app::GameApp app(options);
    Runtime& rt = app.runtime();
    Preferences& prefs = rt.prefs();
    set(prefs, keys::Coins, 10);
    prefs.flush();
    prefs.wait_idle();
    const std::string good_save = read_bytes(data / "prefs.json");

    ops->fault = GetParam().fault;
    set(prefs, keys::Coins, 20);  // a level won on a full disk
    prefs.flush();
    prefs.wait_idle();  // the writer's thread takes real time; the frames here take none
    rt.run_for(2.0);
    ASSERT_EQ(save_notices(rt), 1);
    EXPECT_NE(rt.notices().back().text.find(GetParam().reason), std::string::npos)
        << rt.notices().back().text;
    for (int i = 0; i < 5; ++i) {
        prefs.flush();
        prefs.wait_idle();
        rt.run_for(3.0);
    }
    prefs.wait_idle();  // a retry of the game's own may still be writing
    EXPECT_EQ(save_notices(rt), 1) << "told once for the whole streak";
    EXPECT_GT(prefs.failed_flush_count(), 5u);
    EXPECT_EQ(read_bytes(data / "prefs.json"), good_save);
    EXPECT_FALSE(fs::exists(data / "prefs.json.tmp"));

    ops->fault = Fault::None;
    rt.run_for(6.0);
    prefs.wait_idle();
    EXPECT_FALSE(prefs.write_trouble());
    EXPECT_EQ(on_disk(data.path()).coins, 20) << "the retry saved the win";

    ops->fault = GetParam().fault;
    set(prefs, keys::Coins, 30);
    prefs.flush();
    prefs.wait_idle();  // the writer's thread takes real time; the frames here take none
    rt.run_for(2.0);
    EXPECT_EQ(save_notices(rt), 2) << "a new streak is told again";
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[0]["text"], rt.notices()[0].text);
    app.abandon();
}

INSTANTIATE_TEST_SUITE_P(
    Disks, SaveFailureTest,
    ::testing::Values(SaveFault{"FullDisk", Fault::DiskFull, "No space left on device"},
                      SaveFault{"ReadOnlyFolder", Fault::ReadOnly, "Read-only file system"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::game
