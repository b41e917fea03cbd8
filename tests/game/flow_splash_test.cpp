/*
 * Moves the clock through the splash screen and the loading panel and checks what is visible on
 * either side of each deadline. The splash shows a logo, swaps it for a loading view at 5 seconds,
 * with an ad rectangle if its remote flag is on, and loads the menu at 10. The loading panel opens
 * on a tap and closes 10 seconds later. Both count scaled time, so a time scale of zero holds
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/ui.h"
#include "game/ads/adsmanager.h"
#include "game/ads/remote_config_manager.h"
#include "game/flow/loading.h"
#include "game/flow/splash_scene_manager.h"
#include "tests/game/ads_fixture.h"

namespace qv::game {
namespace {

using platform::AdSize;

class SplashTest : public testing::GameFixture {
protected:
    void start_splash(bool loading_rect_flag) {
        auto& ads = make("Ads");
        ads.add_component<Adsmanager>();
        ads.add_component<RemoteConfigManager>();
        auto& logo = make("FastLogo");
        // Inactive before the scene is entered, so a logo that is visible afterwards was turned on
        // by the splash.
        logo.active_self_for_loader(false);
        auto& loading = make("LoadingView");
        loading.active_self_for_loader(false);
        auto& splash = make("Splash").add_component<SplashSceneManager>();
        splash.SceneIndex = 2;  // "MainMenu" in the fixture's build list
        splash.FastLogo = logo.ref();
        splash.Loading = loading.ref();
        manager = &splash;
        enter();
        // The values must be in place before the fetch completes, since completing it is what
        // delivers them.
        fakes.remote_config.values = {{"Rec_OnLoading", loading_rect_flag}};
        fakes.remote_config.complete_fetch();
    }
    bool active(const char* name) { return rt().find_object(name)->active_self(); }
    int rect_shows() {
        // Counts every "show" since the view was made, so a later hide does not lower the number.
        auto& calls = fakes.ads.last_banner(AdSize::medium_rectangle())->calls;
        return static_cast<int>(std::count(calls.begin(), calls.end(), "show"));
    }
    // Runs until `t` seconds of scaled time have passed since the splash started.
    void run_until(double t) { rt().run_for(t - rt().clock().time(), 0.05); }

    SplashSceneManager* manager = nullptr;
};

TEST_F(SplashTest, LogoThenLoadingViewWithItsRectangleThenTheMenu) {
    start_splash(true);
    EXPECT_TRUE(active("FastLogo"));
    EXPECT_FALSE(active("LoadingView"));
    run_until(4.9);
    EXPECT_TRUE(active("FastLogo"));
    EXPECT_EQ(rect_shows(), 0);
    run_until(5.1);
    EXPECT_FALSE(active("FastLogo"));
    EXPECT_TRUE(active("LoadingView"));
    EXPECT_EQ(rect_shows(), 1);
    run_until(9.9);
    EXPECT_EQ(rt().active_scene_name(), "Test");
    run_until(10.1);
    EXPECT_EQ(rt().active_scene_name(), "MainMenu");
    EXPECT_TRUE(Adsmanager::instance(rt()));  // the ad manager came along
}

TEST_F(SplashTest, LoadingRectangleFollowsItsFlag) {
    start_splash(false);
    run_until(6);
    // The flag governs only the ad; the view itself still appears.
    EXPECT_TRUE(active("LoadingView"));
    EXPECT_EQ(rect_shows(), 0);
}

TEST_F(SplashTest, SplashLoadShowsTheLogoAgainAndRepeatsTheRectangle) {
    start_splash(true);
    run_until(6);
    manager->SplashLoad();
    EXPECT_TRUE(active("FastLogo"));
    run_until(9.9);
    // This one show dates from 5 seconds. The second call came at 6, and 3.9 seconds later it has
    // not added another.
    EXPECT_EQ(rect_shows(), 1);
    run_until(10.1);  // the menu still comes at 10 seconds
    EXPECT_EQ(rt().active_scene_name(), "MainMenu");
}

TEST_F(SplashTest, TimeScaleZeroHoldsTheSplash) {
    start_splash(true);
    rt().set_time_scale(0);
    // 30 unscaled seconds are well past both deadlines, yet neither takes effect.
    rt().run_for(30, 0.1);
    EXPECT_TRUE(active("FastLogo"));
    EXPECT_EQ(rt().active_scene_name(), "Test");
}

class LoadingTest : public testing::GameFixture {
protected:
    void SetUp() override {
        auto& panel = make("LoadingPanel");
        panel.active_self_for_loader(false);
        auto& o = make("PlayButton");
        button = &o.add_component<Button>();
        // Loading sits on the same object as the Button, so a click on that button is what opens
        // the panel.
        o.add_component<Loading>().Loading_Panel = panel.ref();
        enter();
    }
    bool panel_shown() { return rt().find_object("LoadingPanel")->active_self(); }
    Button* button = nullptr;
};

TEST_F(LoadingTest, TapShowsThePanelForTenSeconds) {
    ASSERT_TRUE(button->click());
    EXPECT_TRUE(panel_shown());
    rt().run_for(9.9, 0.05);
    EXPECT_TRUE(panel_shown());
    // Brings the total to 10.1 seconds, just past the limit.
    rt().run_for(0.2, 0.05);
    EXPECT_FALSE(panel_shown());
}

TEST_F(LoadingTest, PanelStaysWhileTimeIsStopped) {
    rt().set_time_scale(0);
    button->click();
    rt().run_for(60, 0.5);
    EXPECT_TRUE(panel_shown());
    rt().set_time_scale(1);
    // The stopped minute counts for nothing, so the whole 10 seconds still have to pass.
    rt().run_for(10.1, 0.05);
    EXPECT_FALSE(panel_shown());
}

}  // namespace
}  // namespace qv::game
