/*
 * Checks that entering a scene initialises mediation once, and that pausing the app requests an
 * app-open ad whatever the remote flag says.
 */
#include <gtest/gtest.h>

#include "game/ads/ads_init.h"
#include "game/ads/app_open.h"
#include "game/ads/remote_config_manager.h"
#include "tests/game/ads_fixture.h"

namespace qv::game {
namespace {

class AdStartupTest : public testing::GameFixture {
protected:
    void SetUp() override {
        auto& o = make("AdsInit");
        o.add_component<Ads_Init>();
        o.add_component<AppOpen>();
        make("Policy").add_component<RemoteConfigManager>();
        enter();
    }
};

TEST_F(AdStartupTest, MediationStartsOnceAndAppOpenSurvives) {
    EXPECT_EQ(fakes.mediation.calls, (std::vector<std::string>{"initialize"}));
    EXPECT_TRUE(rt().find_object("AdsInit")->persistent());
}

TEST_F(AdStartupTest, BackgroundAsksForAnAppOpenAdEvenWithTheFlagOff) {
    fakes.remote_config.values = {{"App_Open", false}};
    fakes.remote_config.complete_fetch();
    // Drops the start-up "initialize" so only calls caused by the pause are compared.
    fakes.mediation.calls.clear();
    rt().set_paused(true);
    EXPECT_EQ(fakes.mediation.calls, (std::vector<std::string>{"show_app_open"}));
    RemoteConfigManager::instance(rt())->app_open();  // the menu's path stays silent
    rt().set_paused(false);
    rt().set_focus(false);
    rt().set_focus(true);
    // Still the single call from the pause: the flag-gated app_open(), the resume and the loss and
    // return of focus add nothing.
    EXPECT_EQ(fakes.mediation.calls.size(), 1u);
}

}  // namespace
}  // namespace qv::game
