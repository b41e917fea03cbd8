/*
 * Stands in for the ad SDK in tests by recording what the game asks and leaving each outcome to
 * the test. Initialization and interstitial loads store their callbacks instead of running them,
 * and ads and banner views store the event handlers the game sets. The test later completes a load
 * or fires an event, which runs the game's code directly on the test's stack. Views and ads are
 * shared between the game and the test, so their recorded state can still be checked after the
 * game lets go.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ad_sdk.h"

namespace qv::platform::testing {

// A banner view that records what the game asks of it; the test fires its events.
class FakeBannerView final : public BannerView {
public:
    FakeBannerView(std::string unit, AdSize size, AdPosition position)
        : ad_unit_id(std::move(unit)), size(size), position(position) {}

    // Replaces the whole set of handlers; events fired before this call reach nobody, since they
    // are not queued.
    void set_events(BannerViewEvents e) override { events = std::move(e); }
    void load(const AdRequest&) override { calls.push_back("load"); }
    void show() override {
        calls.push_back("show");
        visible = true;
    }
    void hide() override {
        calls.push_back("hide");
        visible = false;
    }
    void destroy() override {
        calls.push_back("destroy");
        // Only the flag and the record change. The handlers stay, so a test can still fire an
        // event after destruction and see how the game copes.
        destroyed = true;
    }
    std::optional<ResponseInfo> response_info() const override { return response; }

    // The fire functions pass over a handler the game left empty, because calling an empty
    // std::function throws. They do not touch the view's own state: firing a load, for example,
    // does not change visible.
    void fire_loaded() {
        if (events.loaded) events.loaded();
    }
    void fire_load_failed(const AdError& error) {
        if (events.load_failed) events.load_failed(error);
    }
    void fire_paid(const AdValue& value) {
        if (events.paid) events.paid(value);
    }
    void fire_impression() {
        if (events.impression) events.impression();
    }
    void fire_clicked() {
        if (events.clicked) events.clicked();
    }
    void fire_full_screen_opened() {
        if (events.full_screen_opened) events.full_screen_opened();
    }
    void fire_full_screen_closed() {
        if (events.full_screen_closed) events.full_screen_closed();
    }

    std::string ad_unit_id;
    AdSize size;
    AdPosition position;
    BannerViewEvents events;
    // Empty until the test fills it; response_info() returns it as it stands.
    std::optional<ResponseInfo> response;
    bool visible = true;  // views are visible from creation, as in the SDK
    bool destroyed = false;
    // Names are kept in call order, so a test can check a sequence such as load, show, hide as
    // well as the final flags.
    std::vector<std::string> calls;
};

// An interstitial whose readiness and events are driven by the test. Showing it only records the
// request; the opened, closed or failed event comes when the test fires it.
class FakeInterstitialAd final : public InterstitialAd {
public:
    void set_events(InterstitialAdEvents e) override { events = std::move(e); }
    // Destruction wins over showable, so a destroyed ad reports false even if the test left
    // showable true.
    bool can_show() const override { return showable && !destroyed; }
    void show() override {
        calls.push_back("show");
        // Counted even when can_show() is false, which lets a test catch a show the game should
        // have held back.
        ++show_count;
    }
    void destroy() override {
        calls.push_back("destroy");
        destroyed = true;
    }
    std::optional<ResponseInfo> response_info() const override { return response; }

    void fire_paid(const AdValue& value) {
        if (events.paid) events.paid(value);
    }
    void fire_impression() {
        if (events.impression) events.impression();
    }
    void fire_clicked() {
        if (events.clicked) events.clicked();
    }
    void fire_full_screen_opened() {
        if (events.full_screen_opened) events.full_screen_opened();
    }
    void fire_full_screen_closed() {
        if (events.full_screen_closed) events.full_screen_closed();
    }
    void fire_full_screen_failed(const AdError& error) {
        if (events.full_screen_failed) events.full_screen_failed(error);
    }

    InterstitialAdEvents events;
    std::optional<ResponseInfo> response;
    bool showable = true;
    bool destroyed = false;
    int show_count = 0;
    std::vector<std::string> calls;
};

// Records views created and loads asked; the test completes them when it chooses.
class FakeAdSdk final : public AdSdk {
public:
    // One load still waiting for its result, with the unit it was asked for and the callback that
    // will receive the ad or the error.
    struct InterstitialLoad {
        std::string ad_unit_id;
        InterstitialLoaded done;
    };

    void initialize(std::function<void(const AdInitStatus&)> done) override {
        ++initialize_count;
        // Held until the test calls it. A second initialize() replaces the first callback, while
        // the count shows that both calls happened.
        initialize_done = std::move(done);
    }
    AdSize anchored_adaptive_full_width_size() const override { return adaptive_size; }
    std::shared_ptr<BannerView> create_banner_view(std::string_view unit, AdSize size,
                                                   AdPosition position) override {
        // The list keeps its own reference, so the view stays available to the test for as long as
        // the fake lives.
        banners.push_back(std::make_shared<FakeBannerView>(std::string(unit), size, position));
        return banners.back();
    }
    void load_interstitial(std::string_view unit, const AdRequest&,
                           InterstitialLoaded done) override {
        interstitial_loads.push_back({std::string(unit), std::move(done)});
    }

    // Ends the oldest interstitial load that is still waiting with a new ad, which it returns.
    std::shared_ptr<FakeInterstitialAd> deliver_interstitial() {
        auto ad = std::make_shared<FakeInterstitialAd>();
        // With no load waiting, nothing is called and the returned ad is known to the test alone.
        finish_load(ad, std::nullopt);
        return ad;
    }
    void fail_interstitial_load(const AdError& error) { finish_load(nullptr, error); }

    // The last banner view created at `size`, or none.
    std::shared_ptr<FakeBannerView> last_banner(AdSize size) const {
        // Searched from the newest end, so after two views of the same size the second one is
        // returned, even if it has been destroyed.
        for (auto it = banners.rbegin(); it != banners.rend(); ++it)
            if ((*it)->size == size) return *it;
        return nullptr;
    }

    AdSize adaptive_size{360, 50};
    int initialize_count = 0;
    std::function<void(const AdInitStatus&)> initialize_done;
    std::vector<std::shared_ptr<FakeBannerView>> banners;
    std::vector<InterstitialLoad> interstitial_loads;

private:
    void finish_load(std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error) {
        if (interstitial_loads.empty()) return;
        // The load leaves the queue before its callback runs, because the callback may ask for
        // another ad and grow the vector. With A and B waiting, finishing A whose callback
        // requests C leaves B, then C.
        auto load = std::move(interstitial_loads.front());
        interstitial_loads.erase(interstitial_loads.begin());
        if (load.done) load.done(std::move(ad), std::move(error));
    }
};

}  // namespace qv::platform::testing
