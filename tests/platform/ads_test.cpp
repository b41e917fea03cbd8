/*
 * Checks the ad service that the local services fixture provides, with the test stepping the clock
 * through host_. A test picks how loads should end, creates a banner view or asks for an
 * interstitial, then advances the host and compares the events received with the exact sequence
 * expected. The log structs turn callbacks into strings, so both the kind and the order of events
 * are checked with one comparison. State changes such as visibility or an ad going up can be read
 * straight after the call, while events wait until the host is advanced or its posted work is run.
 */
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/local_services_fixture.h"

namespace qv::platform {
namespace {

// Banner views and interstitials created directly here use this unit, except in the malformed_unit
// case, so a failed load comes from the settings or the network and not from the id.
constexpr std::string_view kUnit = "ca-app-pub-3940256099942544/6300978111";

// Everything a banner view reported, in order.
struct BannerLog {
    std::vector<std::string> seen;
    std::optional<AdError> error;
    std::optional<AdValue> paid;

    // The handlers are matched to the fields of BannerViewEvents by position. Five of them take no
    // argument, so swapping two of those would still compile and would only record the wrong
    // names. They capture this, so the log has to stay in place for as long as the view can
    // report.
    BannerViewEvents events() {
        return {[this] { seen.push_back("loaded"); },
                [this](const AdError& e) {
                    seen.push_back("load_failed");
                    error = e;
                },
                [this](const AdValue& v) {
                    seen.push_back("paid");
                    paid = v;
                },
                [this] { seen.push_back("impression"); },
                [this] { seen.push_back("clicked"); },
                [this] { seen.push_back("full_screen_opened"); },
                [this] { seen.push_back("full_screen_closed"); }};
    }
};

// There is no entry for loading here: the result of a load goes to the callback of
// load_interstitial, before there is an ad to attach handlers to.
struct InterstitialLog {
    std::vector<std::string> seen;
    std::optional<AdError> error;

    InterstitialAdEvents events() {
        return {[this](const AdValue&) { seen.push_back("paid"); },
                [this] { seen.push_back("impression"); },
                [this] { seen.push_back("clicked"); },
                [this] { seen.push_back("full_screen_opened"); },
                [this] { seen.push_back("full_screen_closed"); },
                [this](const AdError& e) {
                    seen.push_back("full_screen_failed");
                    error = e;
                }};
    }
};

class AdsTest : public LocalServicesTest {
protected:
    // The caller must keep the returned pointer, because a view whose last owner lets go reports
    // nothing more.
    std::shared_ptr<BannerView> banner(std::string_view unit = kUnit) {
        auto& ads = services().ads;
        return ads.create_banner_view(unit, ads.anchored_adaptive_full_width_size(),
                                      AdPosition::Bottom);
    }
    // The rectangle fills by ads.rectangle.fill and not by the banner's setting, so the two can be
    // made to end differently in one test.
    std::shared_ptr<BannerView> rectangle() {
        return services().ads.create_banner_view(kUnit, AdSize::medium_rectangle(),
                                                 AdPosition::TopRight);
    }
    // Loads an interstitial and steps past the latency; returns what the callback got.
    std::shared_ptr<InterstitialAd> load_interstitial(std::optional<AdError>* error = nullptr) {
        // The callback writes to this local by reference, which works because the one-second step
        // below delivers the result before the function returns. On failure it stays null. Each
        // call also moves the clock on by a second, which counts towards the cap in tests that use
        // one.
        std::shared_ptr<InterstitialAd> got;
        services().ads.load_interstitial(
            kUnit, {}, [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> e) {
                got = std::move(ad);
                if (error) *error = e;
            });
        host_.advance(1.0);
        return got;
    }
};

// One way for a banner load to end. The name becomes the suffix of the generated test, so it must
// be unique and a valid identifier part.
struct FillCase {
    const char* name;
    const char* fill;
    bool reachable;
    std::string_view unit;
    std::optional<AdErrorCode> error;  // none: the view fills
};

class BannerFillTest : public AdsTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(BannerFillTest, LoadEndsAsTheNetworkDecides) {
    const auto& c = GetParam();
    set("ads.banner.fill", c.fill);
    host_.set_network_reachable(c.reachable);
    BannerLog log;
    auto view = banner(c.unit);
    view->load({});
    view->set_events(log.events());  // as the game does: handlers after the load

    host_.advance(0.5);
    EXPECT_TRUE(log.seen.empty()) << "a load ends only after the latency";
    host_.advance(0.5);

    // A failed load gives a single event and leaves no response info. A filled one is followed at
    // once by its impression and payment, since the view has been visible from its creation.
    if (c.error) {
        EXPECT_EQ(log.seen, std::vector<std::string>{"load_failed"});
        ASSERT_TRUE(log.error);
        EXPECT_EQ(log.error->code, *c.error);
        EXPECT_FALSE(view->response_info());
    } else {
        EXPECT_EQ(log.seen, (std::vector<std::string>{"loaded", "impression", "paid"}));
        ASSERT_TRUE(log.paid);
        // Micros are millionths of the currency unit, so 2500 is 0.0025 EUR.
        EXPECT_EQ(log.paid->value_micros, 2500);
        EXPECT_EQ(log.paid->currency_code, "EUR");
        EXPECT_TRUE(view->response_info());
    }
}

// The offline and malformed_unit rows keep the fill at ok, so the error can come only from the
// unreachable network or the unit id, while nonetwork gets the same error code from the setting
// with the network reachable.
INSTANTIATE_TEST_SUITE_P(
    Fills, BannerFillTest,
    ::testing::Values(FillCase{"ok", "ok", true, kUnit, std::nullopt},
                      FillCase{"nofill", "nofill", true, kUnit, AdErrorCode::NoFill},
                      FillCase{"fail", "fail", true, kUnit, AdErrorCode::InternalError},
                      FillCase{"nonetwork", "nonetwork", true, kUnit, AdErrorCode::NetworkError},
                      FillCase{"invalid", "invalid", true, kUnit, AdErrorCode::InvalidRequest},
                      FillCase{"offline", "ok", false, kUnit, AdErrorCode::NetworkError},
                      FillCase{"malformed_unit", "ok", true, "banner",
                               AdErrorCode::InvalidRequest}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, EachSlotFillsByItsOwnSetting) {
    set("ads.rectangle.fill", "nofill");
    BannerLog banner_log, rect_log;
    auto b = banner();
    auto r = rectangle();
    b->set_events(banner_log.events());
    r->set_events(rect_log.events());
    b->load({});
    r->load({});
    host_.advance(1.0);
    // Only the first entry is compared because the impression and payment of the filled banner
    // follow it.
    EXPECT_EQ(banner_log.seen.front(), "loaded");
    EXPECT_EQ(rect_log.seen, std::vector<std::string>{"load_failed"});
}

TEST_F(AdsTest, ViewsAreVisibleFromCreationUntilHiddenOrDestroyed) {
    // Neither view is ever loaded in this test: being shown does not depend on having an ad.
    auto b = banner();
    auto r = rectangle();
    r->hide();
    EXPECT_TRUE(local().banner_shown());
    EXPECT_FALSE(local().rectangle_shown());

    auto drawn = local().visible_ad_views();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].slot, AdSlot::Banner);
    EXPECT_EQ(drawn[0].position, AdPosition::Bottom);

    r->show();
    auto views = local().local_ads().views();
    // Views are listed in order of creation, so index 1 is the rectangle.
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[1].size, AdSize::medium_rectangle());
    EXPECT_EQ(views[1].position, AdPosition::TopRight);

    b->destroy();
    EXPECT_FALSE(local().banner_shown());
    EXPECT_EQ(local().local_ads().views().size(), 1u);
}

TEST_F(AdsTest, DestroyedOrDroppedViewReportsNothing) {
    BannerLog destroyed_log, dropped_log;
    auto destroyed = banner();
    auto dropped = banner();
    destroyed->set_events(destroyed_log.events());
    dropped->set_events(dropped_log.events());
    destroyed->load({});
    dropped->load({});
    destroyed->destroy();
    dropped.reset();
    // Twice the load latency, so a load that had survived its view would have reported by now.
    host_.advance(2.0);
    EXPECT_TRUE(destroyed_log.seen.empty());
    EXPECT_TRUE(dropped_log.seen.empty());
    EXPECT_FALSE(local().banner_shown());
}

TEST_F(AdsTest, OnlyTheNewestOfTwoLoadsReports) {
    BannerLog log;
    auto view = banner();
    view->set_events(log.events());
    view->load({});
    // The first load would be due at 1.0 s and the second, started at 0.5 s, at 1.5 s. Silence at
    // 1.0 s shows that the newer load replaced the older one, and the last half second brings the
    // single result.
    host_.advance(0.5);
    view->load({});
    host_.advance(0.5);
    EXPECT_TRUE(log.seen.empty());
    host_.advance(0.5);
    EXPECT_EQ(log.seen.front(), "loaded");
    EXPECT_EQ(std::count(log.seen.begin(), log.seen.end(), "loaded"), 1);
}

TEST_F(AdsTest, HiddenViewRecordsItsImpressionWhenFirstShown) {
    BannerLog log;
    auto view = rectangle();
    // Hiding has to come before the load ends, otherwise the impression would be recorded together
    // with the fill.
    view->hide();
    view->set_events(log.events());
    view->load({});
    host_.advance(1.0);
    EXPECT_EQ(log.seen, std::vector<std::string>{"loaded"});
    view->show();
    EXPECT_EQ(log.seen.size(), 1u) << "events never arrive on the caller's stack";
    host_.run_posted();
    EXPECT_EQ(log.seen, (std::vector<std::string>{"loaded", "impression", "paid"}));
    view->hide();
    view->show();
    host_.run_posted();
    EXPECT_EQ(log.seen.size(), 3u) << "one impression per ad";
}

TEST_F(AdsTest, InterstitialCanBeShownOnlyOnceLoadedAndOnlyOnce) {
    std::shared_ptr<InterstitialAd> got;
    bool called = false;
    services().ads.load_interstitial(kUnit, {}, [&](auto ad, auto) {
        called = true;
        got = std::move(ad);
    });
    host_.advance(0.5);
    EXPECT_FALSE(called) << "while loading there is no ad to show";
    EXPECT_FALSE(local().full_screen_ad());
    host_.advance(0.5);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->response_info());

    InterstitialLog log;
    got->set_events(log.events());
    EXPECT_TRUE(got->can_show());
    // Showing takes the screen and spends the ad within the call; only the events wait for the
    // posted work.
    got->show();
    EXPECT_EQ(local().full_screen_ad(), FullScreenKind::Interstitial);
    EXPECT_FALSE(got->can_show()) << "a shown interstitial is spent";
    host_.run_posted();
    EXPECT_EQ(log.seen, (std::vector<std::string>{"full_screen_opened", "impression", "paid"}));

    EXPECT_TRUE(local().close_full_screen_ad());
    EXPECT_FALSE(local().full_screen_ad());
    host_.run_posted();
    EXPECT_EQ(log.seen.back(), "full_screen_closed");

    // Showing a spent ad is allowed and answers with a failure event, leaving the screen free.
    got->show();
    host_.run_posted();
    EXPECT_EQ(log.seen.back(), "full_screen_failed");
    EXPECT_FALSE(local().full_screen_ad());
}

// The network's cap spaces the ads the player did not ask for, interstitials and app-open ads
// alike, and counts from the install; a rewarded ad the player asks for is never held back.
TEST_F(AdsTest, UnaskedFullScreenAdsAreCappedFromTheInstallOnAndAskedOnesNever) {
    settings_["ads"]["full_screen"]["cap_seconds"] = 120.0;
    auto& mediation = services().mediation;
    mediation.initialize();
    host_.advance(1.0);

    // A fresh install: the first menu's app-open ad and an early interstitial are held back.
    mediation.show_app_open();
    EXPECT_FALSE(local().full_screen_ad());
    auto early = load_interstitial();
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->can_show()) << "capped: kept loaded for a later break";
    bool rewarded = false;
    mediation.show_rewarded_video([&](bool watched) { rewarded = watched; });
    EXPECT_EQ(local().full_screen_ad(), FullScreenKind::RewardedVideo) << "asked for: not capped";
    host_.advance(5.0);
    host_.run_posted();
    EXPECT_TRUE(rewarded);

    // Advancing by the difference lands the clock on 120 however much time the loads and the
    // rewarded ad have used.
    host_.advance(120.0 - host_.now());
    ASSERT_TRUE(early->can_show()) << "a whole cap after the install";
    early->show();
    EXPECT_EQ(local().full_screen_ad(), FullScreenKind::Interstitial);
    host_.advance(5.0);
    // The cap runs from the moment the interstitial went up, not from its closing up to five
    // seconds later, so the next unasked ad is due at 120 + 120 = 240.
    const double shown_at = 120.0;

    // Another unasked ad, of either kind, waits a whole cap after the last one went up.
    mediation.show_app_open();
    EXPECT_FALSE(local().full_screen_ad());
    auto next = load_interstitial();
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->can_show());
    InterstitialLog log;
    next->set_events(log.events());
    // Calling show in spite of can_show being false gives a failure event and puts nothing up.
    next->show();
    host_.run_posted();
    EXPECT_EQ(log.seen, std::vector<std::string>{"full_screen_failed"});
    host_.advance(shown_at + 120.0 - host_.now());
    mediation.show_app_open();
    EXPECT_EQ(local().full_screen_ad(), FullScreenKind::AppOpen);
    host_.advance(5.0);

    // The next run on this device is no fresh install: its first unasked ad goes up at once.
    make();
    // The mediation is fetched again because the reference above belongs to the earlier run. Only
    // one second is stepped before the app-open ad, far less than the cap, so the wait after the
    // previous run's last ad does not carry over either.
    services().mediation.initialize();
    host_.advance(1.0);
    services().mediation.show_app_open();
    EXPECT_EQ(local().full_screen_ad(), FullScreenKind::AppOpen);
}

TEST_F(AdsTest, InterstitialLoadFailureGivesNoAdAndTheError) {
    set("ads.interstitial.fill", "nofill");
    std::optional<AdError> error;
    EXPECT_FALSE(load_interstitial(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, AdErrorCode::NoFill);
    // Pins the whole text, including the number behind NoFill.
    EXPECT_EQ(error->to_string(), "Code: 3, Message: No fill.");
}

TEST_F(AdsTest, InterstitialClosesItselfAfterItsDurationUnlessTheWindowWaits) {
    auto first = load_interstitial();
    InterstitialLog log;
    first->set_events(log.events());
    first->show();
    // Advancing also delivers the events that fall due, so the closing is in the log without a
    // separate run of the posted work.
    host_.advance(5.0);
    EXPECT_FALSE(local().full_screen_ad());
    EXPECT_EQ(log.seen.back(), "full_screen_closed");

    set("ads.full_screen.auto_close", "false");
    auto second = load_interstitial();
    second->show();
    host_.advance(60.0);
    EXPECT_EQ(local().full_screen_ad(), FullScreenKind::Interstitial);
}

TEST_F(AdsTest, InterstitialShowFailureAndBusyStageReportFullScreenFailed) {
    auto first = load_interstitial();
    auto second = load_interstitial();
    InterstitialLog log;
    second->set_events(log.events());
    first->show();
    second->show();  // the first is still up
    host_.run_posted();
    EXPECT_EQ(log.seen, std::vector<std::string>{"full_screen_failed"});
    EXPECT_TRUE(second->can_show()) << "an ad that could not go up is not spent";

    // The screen must be free before the next attempt, or the busy screen would cause the failure
    // instead of the setting.
    local().close_full_screen_ad();
    set("ads.interstitial.show", "fail");
    second->show();
    host_.run_posted();
    EXPECT_EQ(log.seen.size(), 2u);
    EXPECT_EQ(log.seen.back(), "full_screen_failed");
}

TEST_F(AdsTest, ClickedBannerOpensItsLandingUntilClosed) {
    BannerLog log;
    auto view = banner();
    view->set_events(log.events());
    std::string err;
    // Setting ads.click performs a click and does not just store a value, so it is refused while
    // the banner has no ad.
    EXPECT_FALSE(local().set("ads.click", "banner", err)) << "nothing loaded yet";
    view->load({});
    host_.advance(1.0);
    ASSERT_TRUE(local().set("ads.click", "banner", err)) << err;
    EXPECT_EQ(local().full_screen_ad(), FullScreenKind::BannerLanding);
    local().close_full_screen_ad();
    host_.run_posted();
    EXPECT_EQ(log.seen, (std::vector<std::string>{"loaded", "impression", "paid", "clicked",
                                                  "full_screen_opened", "full_screen_closed"}));
}

TEST_F(AdsTest, EveryGameCallIsTraced) {
    auto view = banner();
    view->load({});
    view->hide();
    view->show();
    view->destroy();
    std::vector<std::string> calls;
    // Trace lines without a call field are passed over, leaving the calls in the order they were
    // made. No time is stepped, so the load is traced when it is asked for and not when it ends.
    for (const auto& line : host_.traces_of("ad"))
        if (line.contains("call")) calls.push_back(line["call"]);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"create_banner_view", "load", "hide", "show", "destroy"}));
}

}  // namespace
}  // namespace qv::platform
