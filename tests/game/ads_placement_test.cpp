/*
 * Drives the flag-gated ad placements of the remote-config policy against fake ad, mediation and
 * remote-config services. One table pairs a remote key with the method it gates, the name a scene
 * uses for it and the kind of ad it shows, and the table-driven tests walk that table. The fixture
 * puts the ad manager and the policy on one object, enters the scene and delivers an interstitial;
 * a test then completes a fetch with chosen flags, calls placements and compares the fakes' show
 * counts. Order matters: flags take effect on the fetch-completed event, not when the fake's
 * values are set.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/ads/adsmanager.h"
#include "game/ads/remote_config_manager.h"
#include "tests/game/ads_fixture.h"

namespace qv::game {
namespace {

using platform::AdSize;
using platform::testing::FakeBannerView;
using RCM = RemoteConfigManager;

// Selects which fake's record shown() reads. A row filed under the wrong kind fails, because the
// counter it is checked against does not move.
enum class Action { Rectangle, Banner, Interstitial, AppOpen };

// A row is also a test parameter, and its key becomes part of the test name, so keys must be
// unique and contain only letters, digits and underscores.
struct Placement {
    const char* key;
    // Used by call() for a direct call; the bound-operation test reaches the same placement
    // through the registry by name instead.
    void (RCM::*op)();
    const char* name;  // what a scene calls it by
    Action action;
};

// Every flag-gated placement with the remote key that gates it.
const Placement kPlacements[] = {
    {"Rec_OnPause", &RCM::ShowRectangle_Pause, "ShowRectangle_Pause", Action::Rectangle},
    {"Rec_OnComplete", &RCM::ShowRectangle_Complete, "ShowRectangle_Complete", Action::Rectangle},
    {"Rect_BottomRight", &RCM::ShowRectangle_Complete_Bottom_Right,
     "ShowRectangle_Complete_Bottom_Right", Action::Rectangle},
    {"Rec_OnFail", &RCM::ShowRectangle_Fail, "ShowRectangle_Fail", Action::Rectangle},
    {"Rec_OnSetting", &RCM::ShowRectangle_Setting, "ShowRectangle_Setting", Action::Rectangle},
    {"Rec_OnMainMenu_Settings", &RCM::ShowRectangle_MainMenu_Settings,
     "ShowRectangle_MainMenu_Settings", Action::Rectangle},
    {"Rec_OnLoading", &RCM::ShowRectangle_Loading, "ShowRectangle_Loading", Action::Rectangle},
    {"Rec_OnExit", &RCM::ShowRectangle_Exit, "ShowRectangle_Exit", Action::Rectangle},
    {"Rec_OnRateUs", &RCM::ShowRectangle_RateUs, "ShowRectangle_RateUs", Action::Rectangle},
    {"Int_Restart", &RCM::Show_Admob_Interstitial_Restart, "Show_Admob_Interstitial_Restart",
     Action::Interstitial},
    {"Int_Home", &RCM::Show_Admob_Interstitial_Home, "Show_Admob_Interstitial_Home",
     Action::Interstitial},
    {"Int_Next", &RCM::Show_Admob_Interstitial_Next, "Show_Admob_Interstitial_Next",
     Action::Interstitial},
    {"Int_RateUs", &RCM::Show_Admob_Interstitial_RateUs, "Show_Admob_Interstitial_RateUs",
     Action::Interstitial},
    {"Int_Pause", &RCM::Show_Admob_Interstitial_Pause, "Show_Admob_Interstitial_Pause",
     Action::Interstitial},
    {"Int_Exit", &RCM::Show_Admob_Interstitial_Exit, "Show_Admob_Interstitial_Exit",
     Action::Interstitial},
    {"Int_MainMenu_GamePlay", &RCM::Show_Admob_Interstitial_MainMenu_Gameplay,
     "Show_Admob_Interstitial_MainMenu_Gameplay", Action::Interstitial},
    {"Int_MainMenu", &RCM::Show_Admob_Interstitial_MainMenu, "Show_Admob_Interstitial_MainMenu",
     Action::Interstitial},
    {"Int_ModeSelection", &RCM::Show_Admob_Interstitial_ModeSelection,
     "Show_Admob_Interstitial_ModeSelection", Action::Interstitial},
    {"Int_LevelsSelection", &RCM::Show_Admob_Interstitial_LevelSelection,
     "Show_Admob_Interstitial_LevelSelection", Action::Interstitial},
    {"Int_PlayerSelection", &RCM::Show_Admob_Interstitial_PlayerSelection,
     "Show_Admob_Interstitial_PlayerSelection", Action::Interstitial},
    {"Int_BikeSelection", &RCM::Show_Admob_Interstitial_BikeSelection,
     "Show_Admob_Interstitial_BikeSelection", Action::Interstitial},
    {"Int_Garage", &RCM::Show_Admob_Interstitial_Garage, "Show_Admob_Interstitial_Garage",
     Action::Interstitial},
    {"Int_Store", &RCM::Show_Admob_Interstitial_Store, "Show_Admob_Interstitial_Store",
     Action::Interstitial},
    {"Int_Setting", &RCM::Show_Admob_Interstitial_Setting, "Show_Admob_Interstitial_Setting",
     Action::Interstitial},
    {"Int_Complete", &RCM::Show_Admob_Interstitial_Complete, "Show_Admob_Interstitial_Complete",
     Action::Interstitial},
    {"Int_Lose", &RCM::Show_Admob_Interstitial_Lose, "Show_Admob_Interstitial_Lose",
     Action::Interstitial},
    {"Banner_Menu", &RCM::ShowTopBanner_Menu, "ShowTopBanner_Menu", Action::Banner},
    {"Banner_Gameplay", &RCM::ShowTopBanner_GamePlay, "ShowTopBanner_GamePlay", Action::Banner},
    {"Banner_Splash", &RCM::ShowTopBanner_Splash, "ShowTopBanner_Splash", Action::Banner},
    {"Tap_To_Play_AdaptiveBanner", &RCM::ShowAdaptiveBanner_TapToPlay,
     "ShowAdaptiveBanner_TapToPlay", Action::Banner},
    {"Settings_AdaptiveBanner", &RCM::ShowAdaptiveBanner_Settings, "ShowAdaptiveBanner_Settings",
     Action::Banner},
    {"Gameplay_AdaptiveBanner", &RCM::ShowAdaptiveBanner_Gameplay, "ShowAdaptiveBanner_Gameplay",
     Action::Banner},
    {"App_Open", &RCM::app_open, "app_open", Action::AppOpen},
};

// GoogleTest finds this by argument-dependent lookup; without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const Placement& p, std::ostream* os) {
    *os << p.key;
}

// Compares whole strings by content, so "show" does not also count "show_app_open".
int count_of(const std::vector<std::string>& calls, const char* what) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), what));
}

class PlacementTest : public testing::GameFixture {
protected:
    // The unit ids and the app-open availability are set before enter(), so they are in place when
    // the scene starts. The interstitial is delivered afterwards, which means each test begins
    // with one loaded; a test that wants none has to spend it first.
    void SetUp() override {
        auto& o = make("Ads");
        o.add_component<Adsmanager>().BannerID = "banner-unit";
        o.get_component<Adsmanager>()->BannerRectangleID = "rect-unit";
        o.get_component<Adsmanager>()->InterstitialID = "inter-unit";
        policy = &o.add_component<RCM>();
        fakes.mediation.app_open_available = true;
        enter();
        interstitial = fakes.ads.deliver_interstitial();
    }

    // Replaces the whole value map before firing the event, so a key left out of the argument is
    // absent from that configuration, not carried over from the previous one. A second call stands
    // for a later configuration.
    void fetch(std::map<std::string, bool> values) {
        fakes.remote_config.values = std::move(values);
        fakes.remote_config.complete_fetch();
    }
    // Leaves the excepted key out altogether instead of setting it to false, so callers exercise a
    // missing key. The keys come from the policy's own flag list, not from kPlacements, so a flag
    // without a row in the table is switched on too.
    static std::map<std::string, bool> all_true(const char* except = nullptr) {
        std::map<std::string, bool> v;
        for (const auto& f : RCM::kFlags)
            if (!except || std::string(f.key) != except) v[f.key] = true;
        return v;
    }

    // The two views are told apart by size alone. The result is dereferenced unchecked, so a view
    // of that size must already have been created.
    FakeBannerView& banner() { return *fakes.ads.last_banner(fakes.ads.adaptive_size); }
    FakeBannerView& rect() { return *fakes.ads.last_banner(AdSize::medium_rectangle()); }

    // How many times each kind of ad has been asked to show so far.
    int shown(Action a) {
        // These are running totals, so callers compare a count from before with one from after.
        // App-open ads are counted in the mediation fake, the other three on the ad objects
        // themselves.
        switch (a) {
            case Action::Rectangle:
                return count_of(rect().calls, "show");
            case Action::Banner:
                return count_of(banner().calls, "show");
            case Action::Interstitial:
                return interstitial->show_count;
            case Action::AppOpen:
                return count_of(fakes.mediation.calls, "show_app_open");
        }
        // Reached only for a value outside the enumeration; it gives the function a result on
        // every path.
        return 0;
    }

    // The object is held in a local first: GCC 12's undefined-behaviour sanitizer, given the
    // fixture member straight in a member-pointer call, checks `this` from a register it never set.
    void call(const Placement& p) {
        RCM* target = policy;
        (target->*p.op)();
    }

    // Not owned: the component belongs to its object, so this dangles once that object is
    // destroyed. The test that destroys it goes through instance() instead.
    RCM* policy = nullptr;
    std::shared_ptr<platform::testing::FakeInterstitialAd> interstitial;
};

TEST_F(PlacementTest, TakesInstanceAndFetchesOnceWhenCreated) {
    EXPECT_EQ(RCM::instance(rt()).get(), policy);
    EXPECT_EQ(fakes.remote_config.fetch_count, 1);
    EXPECT_EQ(fakes.remote_config.handlers.size(), 1u);
}

// The keys are already true in the fake, so a policy that read them live at each call would show
// ads here. The flags have to stay off until the completion event copies them.
TEST_F(PlacementTest, NothingShowsBeforeTheFetchHasCompleted) {
    fakes.remote_config.values = all_true();  // in force, but no fetch-completed event yet
    for (const auto& p : kPlacements) call(p);
    for (Action a : {Action::Rectangle, Action::Banner, Action::Interstitial, Action::AppOpen})
        EXPECT_EQ(shown(a), 0);
    EXPECT_FALSE(policy->ShowRateUsPanel());
    EXPECT_FALSE(rect().visible);
}

// Makes one test per table row, and each test calls every row, so two methods with swapped keys
// are caught both by the one that shows and by the one that stays silent.
class MissingKeyTest : public PlacementTest, public ::testing::WithParamInterface<Placement> {};

// With every key true but one, exactly that placement stays silent.
TEST_P(MissingKeyTest, OnlyThePlacementOfTheMissingKeyIsSilent) {
    const Placement& missing = GetParam();
    fetch(all_true(missing.key));
    for (const auto& p : kPlacements) {
        // Taken anew for each call because rows of one kind share a counter. With Rec_OnPause
        // missing, the first call leaves the rectangle count at 0 and the other eight rectangle
        // rows raise it to 8.
        const int before = shown(p.action);
        call(p);
        EXPECT_EQ(shown(p.action) - before, std::string(p.key) == missing.key ? 0 : 1) << p.key;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKey, MissingKeyTest, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.key); });

// A scene calls the placements by name: the operation bound under each name is gated by the
// key of the method of that name and shows the same kind of ad.
TEST_F(PlacementTest, EachBoundOperationIsGatedLikeTheMethodOfItsName) {
    const TypeInfo* info = Registry::get().find("RemoteConfigManager");
    // Stops the test before the null pointer is used below.
    ASSERT_NE(info, nullptr);
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.name);
        const OpInfo* op = info->find_op(p.name);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->kind, ArgKind::None);
        // First half: every other key is on, so an operation bound to a method with a different
        // gate would show an ad here.
        fetch(all_true(p.key));
        int before = shown(p.action);
        op->call(*policy, {});
        EXPECT_EQ(shown(p.action), before);
        // Second half: only this key is on, so the count must rise by exactly one; a different
        // gate would stay silent, and a different kind of ad would move another counter.
        fetch({{p.key, true}});
        before = shown(p.action);
        op->call(*policy, {});
        EXPECT_EQ(shown(p.action), before + 1);
    }
}

// An absent key must read as false. If the second fetch skipped missing keys, the flags of the
// first would survive and the calls below would show ads.
TEST_F(PlacementTest, EachFetchOverwritesEveryFlag) {
    fetch(all_true());
    fetch({});  // a later configuration without any of the keys
    for (const auto& p : kPlacements) call(p);
    for (Action a : {Action::Rectangle, Action::Banner, Action::Interstitial, Action::AppOpen})
        EXPECT_EQ(shown(a), 0);
}

TEST_F(PlacementTest, MenuBannerOffGameplayBannerOn) {
    fetch({{"Banner_Menu", false}, {"Banner_Gameplay", true}});
    policy->ShowTopBanner_Menu();
    EXPECT_EQ(shown(Action::Banner), 0);
    policy->ShowTopBanner_GamePlay();
    EXPECT_EQ(shown(Action::Banner), 1);
    // The methods say top, but the view they show is placed at the bottom.
    EXPECT_EQ(banner().position, platform::AdPosition::Bottom);
}

TEST_F(PlacementTest, HideRectangleHidesWithEveryFlagFalse) {
    fetch({});
    // Goes straight to the ad manager because the policy's own rectangle methods are all gated off
    // here; hiding must work without any flag.
    Adsmanager::instance(rt())->RectangleBannerShow();
    ASSERT_TRUE(rect().visible);
    policy->HideRectangle();
    EXPECT_FALSE(rect().visible);
}

// The banner view is visible although no show was ever recorded, so both its visibility and its
// lack of a "hide" call are checked.
TEST_F(PlacementTest, HideTopBannerHidesOnlyTheMediationBanner) {
    policy->HideTopBanner();
    EXPECT_EQ(count_of(fakes.mediation.calls, "hide_banner"), 1);
    EXPECT_TRUE(banner().visible);
    EXPECT_EQ(count_of(banner().calls, "hide"), 0);
}

TEST_F(PlacementTest, BottomRightRectangleFollowsItsOwnKeyAndStaysTopRight) {
    fetch({{"Rec_OnComplete", true}, {"Rect_BottomRight", false}});
    policy->ShowRectangle_Complete_Bottom_Right();
    EXPECT_FALSE(rect().visible);
    policy->ShowRectangle_Complete();
    EXPECT_TRUE(rect().visible);

    fetch({{"Rect_BottomRight", true}});
    // The previous step left the rectangle visible; without hiding it first, the check below would
    // pass even if the placement did nothing.
    policy->HideRectangle();
    policy->ShowRectangle_Complete_Bottom_Right();
    EXPECT_TRUE(rect().visible);
    EXPECT_EQ(rect().position, platform::AdPosition::TopRight);
    EXPECT_EQ(fakes.ads.banners.size(), 2u);  // shown, not re-created elsewhere
}

TEST_F(PlacementTest, AppOpenNeedsAnAvailableAd) {
    fakes.mediation.app_open_available = false;
    fetch({{"App_Open", true}});
    // Drops what setup and the fetch recorded, so an empty list means app_open() made no mediation
    // call at all.
    fakes.mediation.calls.clear();
    policy->app_open();
    EXPECT_TRUE(fakes.mediation.calls.empty());
}

// This method returns its flag instead of showing an ad, which is why it has no row in the table.
TEST_F(PlacementTest, RateUsPanelFollowsItsKey) {
    fetch({{"RateUsPanel", true}});
    EXPECT_TRUE(policy->ShowRateUsPanel());
    fetch({{"RateUsPanel", false}});
    EXPECT_FALSE(policy->ShowRateUsPanel());
}

TEST_F(PlacementTest, InterstitialPlacementShowsNothingWithoutALoadedAd) {
    fetch(all_true());
    interstitial->fire_full_screen_closed();  // spent: a new load is under way
    const int before = interstitial->show_count;
    policy->Show_Admob_Interstitial_Pause();
    EXPECT_EQ(interstitial->show_count, before);
    // The one entry is the reload begun by the close; the placement must not start another.
    EXPECT_EQ(fakes.ads.interstitial_loads.size(), 1u);
}

TEST_F(PlacementTest, PlacementsWithoutTheAdManagerDoNothing) {
    fetch(all_true());
    // Only the ad manager component goes. The object and the policy on it stay alive, so the
    // policy pointer is still valid for the calls below.
    rt().find_object("Ads")->get_component<Adsmanager>()->destroy();
    rt().run_frames(1);
    ASSERT_FALSE(Adsmanager::instance(rt()));
    const auto created = fakes.ads.banners.size();
    for (const auto& p : kPlacements) call(p);
    policy->HideRectangle();
    EXPECT_EQ(fakes.ads.banners.size(), created);
}

TEST_F(PlacementTest, DestroyedPolicyUnsubscribesAndItsInstanceGoesEmpty) {
    rt().find_object("Ads")->destroy();
    rt().run_frames(1);
    EXPECT_TRUE(fakes.remote_config.handlers.empty());
    EXPECT_FALSE(RCM::instance(rt()));
    RCM::instance(rt()).with([](RCM& p) { p.ShowRectangle_Loading(); });  // does nothing
}

TEST_F(PlacementTest, ANewerPolicyTakesInstanceAndFetchesAgain) {
    // Takes over the instance as soon as it is added, with no frame run in between. The older
    // policy keeps its own flags and still works, hence two shows at the end.
    auto& late = rt().create_object("LatePolicy").add_component<RCM>();
    EXPECT_EQ(RCM::instance(rt()).get(), &late);
    EXPECT_EQ(fakes.remote_config.fetch_count, 2);
    fetch({{"Rec_OnLoading", true}});  // both handlers run on the event
    late.ShowRectangle_Loading();
    policy->ShowRectangle_Loading();
    EXPECT_EQ(shown(Action::Rectangle), 2);
}

}  // namespace
}  // namespace qv::game
