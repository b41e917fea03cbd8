/*
 * Checks which ads the level's pause, resume, restart and next-level operations ask of a fake ad
 * SDK. enter_with_ads adds the ad components to a level scene, hands over a loaded interstitial
 * and delivers the remote flags, and each test then calls operations and compares counts on the
 * fakes. Entering a level can itself touch the rectangle view, so its calls are compared with a
 * count taken just before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_pause_script.h"
#include "tests/game/gameplay_level_scene.h"

namespace qv::game {
namespace {

using platform::AdSize;
using testing::level_scene;
using testing::LevelFixture;
using testing::object;
using Json = nlohmann::json;

// The level's ad requests as the ad SDK sees them, with the remote flags of each case on.
class LevelAdsTest : public LevelFixture {
protected:
    // The steps depend on each other: the ad components exist once the level is entered, the
    // interstitial is then delivered to them, and the flags are set before the fetch completes so
    // that it brings them. The extra objects are taken by value because the ad object is appended
    // to them.
    void enter_with_ads(std::map<std::string, bool> flags, Json extra = Json::array()) {
        extra.push_back(object("Ads", true,
                               {{{"type", "Adsmanager"},
                                 {"BannerID", "banner-unit"},
                                 {"BannerRectangleID", "rect-unit"},
                                 {"InterstitialID", "inter-unit"}},
                                {{"type", "RemoteConfigManager"}}}));
        enter_level(level_scene(extra));
        interstitial = fakes.ads.deliver_interstitial();
        fakes.remote_config.values = std::move(flags);
        fakes.remote_config.complete_fetch();
        rt().run_frames(1);
    }
    // A running total over the life of the view, so tests look at the difference between two
    // readings.
    int rect(const char* call) {
        auto& calls = fakes.ads.last_banner(AdSize::medium_rectangle())->calls;
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    GameManager& gm() { return comp<GameManager>("GM"); }

    std::shared_ptr<platform::testing::FakeInterstitialAd> interstitial;
};

TEST_F(LevelAdsTest, PauseAsksItsInterstitialAndRectangleAndResumeTakesTheRectangleDown) {
    enter_with_ads({{"Int_Pause", true}, {"Rec_OnPause", true}});
    const int shows = rect("show");
    gm().PauseMenuFun();
    EXPECT_EQ(interstitial->show_count, 1);
    EXPECT_EQ(rect("show"), shows + 1);
    const int hides = rect("hide");
    gm().ResumeMenuFun();
    EXPECT_EQ(rect("hide"), hides + 1);
}

TEST_F(LevelAdsTest, TheObjectivePanelTakesTheRectangleDownWhateverTheFlags) {
    enter_with_ads({});
    const int hides = rect("hide");
    // Runs just past 6 seconds, by when the objective panel must have asked for the hide once,
    // with no flag set.
    rt().run_for(6.1);
    EXPECT_EQ(rect("hide"), hides + 1);
}

struct ReloadAd {
    const char* flag;
    // A pointer to member lets one test body run either operation.
    void (GameManager::*op)();
};

class ReloadAdTest : public LevelAdsTest, public ::testing::WithParamInterface<ReloadAd> {};

TEST_P(ReloadAdTest, RestartAndNextLevelAskTheirOwnInterstitial) {
    enter_with_ads({{GetParam().flag, true}});
    gm().RestartCurrentScene();  // no ad of its own
    // The flag is already on here, so a count of 0 shows that the plain restart does not consult
    // it.
    EXPECT_EQ(interstitial->show_count, 0);
    (gm().*GetParam().op)();
    EXPECT_EQ(interstitial->show_count, 1);
}

INSTANTIATE_TEST_SUITE_P(Reloads, ReloadAdTest,
                         ::testing::Values(ReloadAd{"Int_Restart", &GameManager::Restart},
                                           ReloadAd{"Int_Next", &GameManager::NextLevel}),
                         [](const auto& info) { return std::string(info.param.flag); });

TEST_F(LevelAdsTest, TheSimplePauseIgnoresTheBannerFlags) {
    enter_with_ads(
        {{"Int_Pause", true}, {"Gameplay_AdaptiveBanner", true}, {"Banner_Gameplay", true}},
        Json::array(
            {object("Pause", true, {{{"type", "LevelPauseScript"}, {"PauseMenu", "PauseMenu"}}})}));
    auto banner = fakes.ads.last_banner(fakes.ads.adaptive_size);
    // Compares the length of the whole call list, so a call of any kind on the banner would show.
    // The banner flags are on, which means that they cannot be the reason for its silence.
    const auto banner_calls = banner->calls.size();
    comp<LevelPauseScript>("Pause").PauseMenuFun();
    comp<LevelPauseScript>("Pause").ResumeMenuFun();
    EXPECT_EQ(interstitial->show_count, 1);
    EXPECT_EQ(banner->calls.size(), banner_calls)
        << "no adaptive banner on pause, no top banner on resume";
}

}  // namespace
}  // namespace qv::game
