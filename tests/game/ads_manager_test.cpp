/*
 * Drives an Adsmanager against faked ad services and checks what it requests, shows, reloads and
 * logs. SetUp puts one manager in the test scene and runs the first frame, which leaves a bottom
 * banner, a hidden rectangle and one pending interstitial load. The tests then fire events on
 * those fakes, advance time where a delay matters, and read back the fakes' call lists and the
 * log. The retry delay and a manager that was never started are tested without the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "game/ads/adsmanager.h"
#include "tests/game/ads_fixture.h"

namespace qv::game {
namespace {

using platform::AdError;
using platform::AdErrorCode;
using platform::AdPosition;
using platform::AdSize;
using platform::testing::FakeBannerView;

const AdError kNoFill{AdErrorCode::NoFill, "No fill."};

int count_of(const std::vector<std::string>& calls, const char* what) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), what));
}

class AdsmanagerTest : public testing::GameFixture {
protected:
    // Gives all three unit ids through the settings, so a test can see which of them the manager
    // takes from there: the rectangle and interstitial ids do reach the fakes, the banner id is
    // overridden in SetUp.
    AdsmanagerTest()
        : GameFixture({{"ads",
                        {{"units",
                          {{"banner", "set-banner"},
                           {"rectangle", "set-rect"},
                           {"interstitial", "set-inter"}}}}}}) {}

    // The object and its BannerID have to be in place before enter(), which hands the scene to the
    // runtime and runs the frame that creates the views.
    void SetUp() override {
        auto& o = make("Ads");
        manager = &o.add_component<Adsmanager>();
        manager->BannerID = "banner-unit";  // the scene's value wins over the settings
        enter();
    }

    // The views are told apart by size. After a reload this returns the replacement, so a test
    // that still needs the old view keeps its own pointer.
    std::shared_ptr<FakeBannerView> banner() {
        return fakes.ads.last_banner(fakes.ads.adaptive_size);
    }
    std::shared_ptr<FakeBannerView> rect() {
        return fakes.ads.last_banner(AdSize::medium_rectangle());
    }
    // Destroyed views stay in the fake's list, so this counts every bottom banner made so far, not
    // the ones still on screen.
    int banner_count() {
        return static_cast<int>(
            std::count_if(fakes.ads.banners.begin(), fakes.ads.banners.end(),
                          [&](auto& b) { return b->size == fakes.ads.adaptive_size; }));
    }

    Adsmanager* manager = nullptr;
};

TEST_F(AdsmanagerTest, StartSequenceCreatesAndLoadsTheThreeAds) {
    EXPECT_EQ(Adsmanager::instance(rt()).get(), manager);
    EXPECT_TRUE(rt().find_object("Ads")->persistent());
    EXPECT_EQ(fakes.ads.initialize_count, 1);
    ASSERT_EQ(fakes.ads.banners.size(), 2u);
    EXPECT_EQ(banner()->ad_unit_id, "banner-unit");
    EXPECT_EQ(banner()->position, AdPosition::Bottom);
    EXPECT_EQ(banner()->calls, (std::vector<std::string>{"load"}));
    EXPECT_EQ(rect()->ad_unit_id, "set-rect");
    EXPECT_EQ(rect()->position, AdPosition::TopRight);
    // The hide comes straight after the load, without waiting for the ad to arrive.
    EXPECT_EQ(rect()->calls, (std::vector<std::string>{"load", "hide"}));
    ASSERT_EQ(fakes.ads.interstitial_loads.size(), 1u);
    EXPECT_EQ(fakes.ads.interstitial_loads[0].ad_unit_id, "set-inter");
    EXPECT_EQ(log_with("Loading the interstitial ad.").size(), 1u);
}

TEST_F(AdsmanagerTest, HowTheSdkStartedIsSaidEitherWay) {
    // Stops the test here if no callback was stored, before the next line would call an empty one.
    ASSERT_TRUE(fakes.ads.initialize_done);
    fakes.ads.initialize_done(platform::AdInitStatus{false});
    EXPECT_EQ(log_with("Adsmanager: the ad SDK did not initialise").size(), 1u);
    EXPECT_TRUE(log_with("the ad SDK is initialised").empty());
    fakes.ads.initialize_done(platform::AdInitStatus{true});
    EXPECT_EQ(log_with("Adsmanager: the ad SDK is initialised.").size(), 1u);
}

TEST_F(AdsmanagerTest, RectangleStaysHiddenOnceItsAdArrives) {
    rect()->fire_loaded();
    EXPECT_FALSE(rect()->visible);
    EXPECT_TRUE(banner()->visible);
}

TEST_F(AdsmanagerTest, ASecondManagerStandsDown) {
    rt().create_object("Ads2").add_component<Adsmanager>();
    // Gives the second manager frames in which to start; still two views and one initialisation
    // mean that it requested nothing.
    rt().run_frames(2);
    EXPECT_EQ(Adsmanager::instance(rt()).get(), manager);
    EXPECT_EQ(fakes.ads.banners.size(), 2u);
    EXPECT_EQ(fakes.ads.initialize_count, 1);
}

TEST_F(AdsmanagerTest, ShownAndClosedInterstitialWaitsForItsReload) {
    auto first = fakes.ads.deliver_interstitial();
    EXPECT_EQ(log_with("Interstitial ad loaded with response : ").size(), 1u);
    manager->ShowAdmobIntersititial();
    EXPECT_EQ(first->show_count, 1);
    first->fire_full_screen_closed();
    EXPECT_EQ(log_with("Interstitial ad full screen content closed.").size(), 1u);
    EXPECT_TRUE(first->destroyed);
    // Delivery took the load made at start off the list, so the single entry here is the new one.
    ASSERT_EQ(fakes.ads.interstitial_loads.size(), 1u);  // the reload is under way

    // Nothing is ready between the close and the next delivery, so this call must not show the
    // used ad again.
    manager->ShowAdmobIntersititial();
    EXPECT_EQ(first->show_count, 1);
    auto second = fakes.ads.deliver_interstitial();
    manager->ShowAdmobIntersititial();
    EXPECT_EQ(second->show_count, 1);
}

TEST_F(AdsmanagerTest, InterstitialLoadFailureEndsInterstitialsForTheRun) {
    fakes.ads.fail_interstitial_load({AdErrorCode::NetworkError, "Network error."});
    EXPECT_EQ(log_with("interstitial ad failed to load an ad with error : Code: 2, Message: "
                       "Network error.")
                  .size(),
              1u);
    // Well past the longest banner delay of 64 s, so a retry on that schedule would show up as a
    // pending load.
    rt().run_for(120);
    manager->ShowAdmobIntersititial();
    EXPECT_TRUE(fakes.ads.interstitial_loads.empty());
    EXPECT_EQ(manager->interstitial_ad(), nullptr);
}

TEST_F(AdsmanagerTest, InterstitialThatCannotOpenIsReplaced) {
    auto ad = fakes.ads.deliver_interstitial();
    // Unlike a failed load, a failure to open destroys the ad and requests another.
    ad->fire_full_screen_failed(kNoFill);
    EXPECT_EQ(log_with("Interstitial ad failed to open full screen content with error : Code: 3, "
                       "Message: No fill.")
                  .size(),
              1u);
    EXPECT_TRUE(ad->destroyed);
    EXPECT_EQ(fakes.ads.interstitial_loads.size(), 1u);
}

TEST_F(AdsmanagerTest, InterstitialEventTexts) {
    auto ad = fakes.ads.deliver_interstitial();
    ad->fire_paid({1500, "USD"});
    ad->fire_impression();
    ad->fire_clicked();
    ad->fire_full_screen_opened();
    for (const char* line :
         {"Interstitial ad paid 1500 USD.", "Interstitial ad recorded an impression.",
          "Interstitial ad was clicked.", "Interstitial ad full screen content opened."})
        EXPECT_EQ(log_with(line).size(), 1u) << line;
}

// One event of a banner view, the line it logs and whether it brings a new bottom banner.
struct ViewEvent {
    // Also becomes the suffix of the test's name, so it has to be unique and made of letters,
    // digits or underscores.
    const char* name;
    bool bottom;
    std::function<void(FakeBannerView&)> fire;
    const char* line;
    // True only where the new view appears during the event itself; a failed bottom banner load
    // has false because its retry waits for the delay.
    bool new_banner_at_once;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in ViewEvent's namespace;
// otherwise a parameter is printed as raw bytes.
void PrintTo(const ViewEvent& e, std::ostream* os) {
    *os << e.name;
}

// AdsmanagerTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ViewEventTest : public AdsmanagerTest, public ::testing::WithParamInterface<ViewEvent> {};

TEST_P(ViewEventTest, LogsItsTextAndReloadsOnlyWhereItShould) {
    const ViewEvent& e = GetParam();
    auto view = e.bottom ? banner() : rect();
    // Set before the event fires, because the line for a loaded ad prints these two values.
    view->response = platform::ResponseInfo{"r-1", "local"};
    const int before = static_cast<int>(fakes.ads.banners.size());
    e.fire(*view);
    EXPECT_EQ(log_with(e.line).size(), 1u) << e.line;
    // Counts views of both sizes, so a rectangle that wrongly reloaded would fail here too.
    EXPECT_EQ(static_cast<int>(fakes.ads.banners.size()) - before, e.new_banner_at_once ? 1 : 0);
    if (e.new_banner_at_once) {
        EXPECT_TRUE(view->destroyed);
        // banner() is the replacement by now, while view still points to the destroyed one.
        EXPECT_EQ(banner()->calls, (std::vector<std::string>{"load"}));  // never hidden
    }
}

// Closing is the event that sets the two views apart: the bottom banner is replaced at once, the
// rectangle only logs.
const ViewEvent kViewEvents[] = {
    {"BannerLoaded", true, [](FakeBannerView& v) { v.fire_loaded(); },
     "Banner view loaded an ad with response : { ResponseId: r-1, Adapter: local }", false},
    {"BannerLoadFailed", true, [](FakeBannerView& v) { v.fire_load_failed(kNoFill); },
     "Banner view failed to load an ad with error : Code: 3, Message: No fill.", false},
    {"BannerPaid", true,
     [](FakeBannerView& v) {
         v.fire_paid({1500, "USD"});
     },
     "Banner view paid 1500 USD.", false},
    {"BannerImpression", true, [](FakeBannerView& v) { v.fire_impression(); },
     "Banner view recorded an impression.", false},
    {"BannerClicked", true, [](FakeBannerView& v) { v.fire_clicked(); }, "Banner view was clicked.",
     false},
    {"BannerOpened", true, [](FakeBannerView& v) { v.fire_full_screen_opened(); },
     "Banner view full screen content opened.", false},
    {"BannerClosed", true, [](FakeBannerView& v) { v.fire_full_screen_closed(); },
     "Banner view full screen content closed.", true},
    {"RectLoaded", false, [](FakeBannerView& v) { v.fire_loaded(); },
     "Banner view loaded an ad with response : { ResponseId: r-1, Adapter: local }", false},
    {"RectLoadFailed", false, [](FakeBannerView& v) { v.fire_load_failed(kNoFill); },
     "Banner view failed to load an ad with error : Code: 3, Message: No fill.", false},
    {"RectPaid", false,
     [](FakeBannerView& v) {
         v.fire_paid({7, "EUR"});
     },
     "Banner view paid 7 EUR.", false},
    {"RectClosed", false, [](FakeBannerView& v) { v.fire_full_screen_closed(); },
     "Banner view full screen content closed.", false},
};

INSTANTIATE_TEST_SUITE_P(Events, ViewEventTest, ::testing::ValuesIn(kViewEvents),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsmanagerTest, RectangleFailureIsNeverRetried) {
    rect()->fire_load_failed(kNoFill);
    rt().run_for(300, 0.5);
    EXPECT_EQ(fakes.ads.banners.size(), 2u);
    EXPECT_EQ(count_of(rect()->calls, "load"), 1);
}

TEST(BannerRetryDelay, DoublesUpToAMinute) {
    // The delay is 2 to the power of the failure count up to 6, as in 3 failures giving 8 s, and
    // stays at 64 s from there; 40 checks that a long run of failures neither overflows nor passes
    // the cap.
    const std::pair<int, double> cases[] = {{1, 2},  {2, 4},  {3, 8},  {5, 32},
                                            {6, 64}, {7, 64}, {40, 64}};
    for (auto [n, d] : cases) EXPECT_EQ(Adsmanager::BannerRetryDelay(n), d) << n;
}

TEST_F(AdsmanagerTest, BannerFailureRetriesAfterTheDelayAndSuccessResetsIt) {
    banner()->fire_load_failed(kNoFill);
    // The checks fall on either side of the 2 s delay, at 1.9 s and 2.2 s, so rounding in the 0.1
    // s steps cannot decide the result.
    rt().run_for(1.9, 0.1);
    EXPECT_EQ(banner_count(), 1);
    rt().run_for(0.3, 0.1);
    EXPECT_EQ(banner_count(), 2);

    // This failure comes from a new view, so the count in a row is kept by the manager and not by
    // the view.
    banner()->fire_load_failed(kNoFill);  // second in a row: 4 s
    rt().run_for(3.8, 0.1);
    EXPECT_EQ(banner_count(), 2);
    rt().run_for(0.4, 0.1);
    EXPECT_EQ(banner_count(), 3);

    banner()->fire_loaded();
    EXPECT_EQ(manager->banner_failures(), 0);
    banner()->fire_load_failed(kNoFill);  // first again: 2 s
    // Without the reset this would be the third failure, with an 8 s delay, and the count would
    // still be 3 after 2.2 s.
    rt().run_for(2.2, 0.1);
    EXPECT_EQ(banner_count(), 4);
}

TEST_F(AdsmanagerTest, NoBannerRequestWhileInTheBackground) {
    banner()->fire_load_failed(kNoFill);
    rt().set_paused(true);
    // The 2 s delay would be long over by now, yet no view may be added while paused.
    rt().run_for(30, 0.5);
    EXPECT_EQ(banner_count(), 1);
    rt().set_paused(false);
    // No frame runs after resuming, so the overdue request has to be made within set_paused(false)
    // itself.
    EXPECT_EQ(banner_count(), 2);
}

TEST_F(AdsmanagerTest, TenMinutesWithoutNetworkMakeAtMostFifteenBannerRequests) {
    auto failing = banner();
    failing->fire_load_failed({AdErrorCode::NetworkError, "Network error."});
    // 1200 frames of 0.5 s make 600 s. The first six delays add up to 126 s and later ones take 64
    // s each, which leaves room for seven more: 13 retries and the first banner, about 14 in all.
    for (int i = 0; i < 1200; ++i) {
        rt().frame(0.5);
        // A different view means that a retry was made; it is failed at once, which starts the
        // next, longer delay.
        if (banner() != failing) {
            failing = banner();
            failing->fire_load_failed({AdErrorCode::NetworkError, "Network error."});
        }
    }
    EXPECT_LE(banner_count(), 15);
    EXPECT_GE(banner_count(), 10);  // still trying, just slowly
}

TEST_F(AdsmanagerTest, ShowAndHideWorkOnTheirOwnViews) {
    // The bottom banner starts visible and the rectangle hidden, so each call has to change the
    // state that is checked after it.
    manager->BannerHide();
    EXPECT_FALSE(banner()->visible);
    manager->BannerShow();
    EXPECT_TRUE(banner()->visible);
    manager->RectangleBannerShow();
    EXPECT_TRUE(rect()->visible);
    manager->RectangleBannerHide();
    EXPECT_FALSE(rect()->visible);
}

// Built directly, with no object, runtime or first frame, so there are no views or interstitial
// yet; each show has to return without touching them, and without creating a banner.
TEST(AdsmanagerWithoutStart, ShowsBeforeTheViewsExistDoNothing) {
    Adsmanager m;
    m.BannerShow();
    m.RectangleBannerShow();
    m.ShowAdmobIntersititial();
    EXPECT_EQ(m.banner_view(), nullptr);
}

}  // namespace
}  // namespace qv::game
