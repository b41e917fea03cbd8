/*
 * Asks the ad SDK for two banner views and an interstitial at start, then works from the SDK's
 * callbacks. The callbacks hold a Ref to the manager and pass events to a handler or straight to
 * the log. A failed bottom banner is requested again after a growing delay and a closed one at
 * once, both held over while the app is in the background. A closed or failed showing of the
 * interstitial leads to a new load, while the rectangle's events only write log lines. The
 * generation number and the waiting flag keep timers, resumes and direct requests from repeating
 * each other.
 */
#include "game/ads/adsmanager.h"

#include <algorithm>

#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "platform/game_settings.h"

namespace qv::game {

namespace {

// The ad SDK's text forms, or nothing when there is none.
std::string text_of(const std::optional<platform::ResponseInfo>& info) {
    return info ? info->to_string() : std::string();
}

// The amount is printed in micros, not divided: 1500000 with the currency USD reads "Banner view
// paid 1500000 USD."
std::string paid_text(const char* what, const platform::AdValue& value) {
    return std::string(what) + " paid " + std::to_string(value.value_micros) + " " +
           value.currency_code + ".";
}

// The banner texts serve both the bottom banner and the rectangle, so the log line alone does not
// tell which of the two it came from.
constexpr const char* kBannerLoaded = "Banner view loaded an ad with response : ";
constexpr const char* kBannerFailed = "Banner view failed to load an ad with error : ";
constexpr const char* kBannerImpression = "Banner view recorded an impression.";
constexpr const char* kBannerClicked = "Banner view was clicked.";
constexpr const char* kBannerOpened = "Banner view full screen content opened.";
constexpr const char* kBannerClosed = "Banner view full screen content closed.";
constexpr const char* kInterstitialLoading = "Loading the interstitial ad.";
constexpr const char* kInterstitialFailed = "interstitial ad failed to load an ad with error : ";
constexpr const char* kInterstitialLoaded = "Interstitial ad loaded with response : ";
constexpr const char* kInterstitialImpression = "Interstitial ad recorded an impression.";
constexpr const char* kInterstitialClicked = "Interstitial ad was clicked.";
constexpr const char* kInterstitialOpened = "Interstitial ad full screen content opened.";
constexpr const char* kInterstitialClosed = "Interstitial ad full screen content closed.";
constexpr const char* kInterstitialShowFailed =
    "Interstitial ad failed to open full screen content with error : ";

}  // namespace

// Callbacks keep this Ref instead of a bare `this`, because an SDK answer or a timer can arrive
// after the manager is gone. shared_from_this() needs an object already owned by a shared_ptr, so
// this must not be called from a constructor.
Ref<Adsmanager> Adsmanager::self() {
    return Ref<Adsmanager>(std::static_pointer_cast<Adsmanager>(shared_from_this()));
}

void Adsmanager::awake() {
    if (instance(runtime())) {
        // A second manager would create a second set of views and requests while every caller
        // keeps talking to the first, so it stands down at once.
        standing_down_ = true;
        runtime().log().info("Adsmanager: one is already running; this one stands down.");
        destroy();
        return;
    }
    // Filled in awake, so the awake of a second manager finds it and takes the branch above.
    instance(runtime()) = self();
    object().make_persistent();
}

void Adsmanager::start() {
    // Checked in addition to destroy(): a manager refused in awake must make no requests even if
    // its start is still reached.
    if (standing_down_) return;
    auto* sdk = runtime().service<platform::AdSdk>();
    if (!sdk) {
        runtime().log().error("Adsmanager: no ad SDK service; no ads this run.");
        return;
    }
    // Loads go ahead meanwhile (the SDK copes); how its start went is said either way, so an SDK
    // that did not come up is in the log before the first missing ad is.
    sdk->initialize([me = self()](const platform::AdInitStatus& status) {
        me.with([&](Adsmanager& m) {
            if (status.ready)
                m.runtime().log().info("Adsmanager: the ad SDK is initialised.");
            else
                m.runtime().log().error(
                    "Adsmanager: the ad SDK did not initialise; ads may not load this run.");
        });
    });
    RequestBanner();
    RequestRectangleBanner();
    LoadInterstitialAd();
    // Out of sight until a placement asks for it, whether or not its ad has arrived.
    RectangleBannerHide();
}

// Requests that came due in the background are kept as one flag, not a queue: however many there
// were, coming back makes a single request, and RequestBanner clears the flag.
void Adsmanager::on_pause(bool paused) {
    in_background_ = paused;
    if (!paused && banner_request_waiting_) RequestBanner();
}

void Adsmanager::on_destroy() {
    // Makes a retry timer that is still running out of date.
    ++banner_generation_;
    if (standing_down_) return;
    // reset() only drops this manager's share of an ad, so each one is told to end through
    // destroy() first.
    if (_bannerView) _bannerView->destroy();
    if (_bannerRectangleView) _bannerRectangleView->destroy();
    if (_interstitialAd) _interstitialAd->destroy();
    _bannerView.reset();
    _bannerRectangleView.reset();
    _interstitialAd.reset();
}

// Acts on the view held at this moment; a call made before there is one is dropped, not kept for
// later.
void Adsmanager::BannerShow() {
    if (_bannerView) _bannerView->show();
}
void Adsmanager::BannerHide() {
    if (_bannerView) _bannerView->hide();
}
void Adsmanager::RectangleBannerShow() {
    if (_bannerRectangleView) _bannerRectangleView->show();
}
void Adsmanager::RectangleBannerHide() {
    if (_bannerRectangleView) _bannerRectangleView->hide();
}

// The scene's field wins over the settings. A setting name other than "banner" or "rectangle"
// selects the interstitial's identifier, and the name also appears in the error text. With neither
// source filled in, the empty string is returned and the callers still pass it to the SDK.
std::string Adsmanager::unit(const std::string& field, const char* setting) const {
    if (!field.empty()) return field;
    const auto s = platform::GameSettings::read(runtime().settings());
    const std::string_view slot = setting;
    const std::string& id = slot == "banner"      ? s.banner_unit
                            : slot == "rectangle" ? s.rectangle_unit
                                                  : s.interstitial_unit;
    // `id` refers into the local `s`, so the value has to leave as a copy, which the return type
    // ensures.
    if (!id.empty()) return id;
    runtime().log().error(std::string("Adsmanager: no ad unit identifier for the ") + setting +
                          "; set it in the scene or under ads.units in the settings.");
    return {};
}

platform::BannerViewEvents Adsmanager::banner_events(bool bottom) {
    Ref<Adsmanager> me = self();
    // The closure keeps the pointer and not the text, so `line` must outlive the view. The
    // constants above do; the c_str() of a temporary would not.
    auto log = [me](const char* line) {
        return [me, line] { me.with([&](Adsmanager& m) { m.runtime().log().info(line); }); };
    };
    platform::BannerViewEvents e;
    e.paid = [me](const platform::AdValue& v) {
        me.with([&](Adsmanager& m) { m.runtime().log().info(paid_text("Banner view", v)); });
    };
    e.impression = log(kBannerImpression);
    e.clicked = log(kBannerClicked);
    e.full_screen_opened = log(kBannerOpened);
    // The two views differ in three events. For the bottom banner, loading resets the failure
    // count, failing schedules a retry and closing asks for a new view; for the rectangle the same
    // three only log.
    if (bottom) {
        e.loaded = [me] { me.with([](Adsmanager& m) { m.OnBannerLoaded(); }); };
        e.load_failed = [me](const platform::AdError& err) {
            me.with([&](Adsmanager& m) { m.OnBannerLoadFailed(err); });
        };
        e.full_screen_closed = [me] {
            me.with([](Adsmanager& m) { m.OnBannerFullScreenClosed(); });
        };
    } else {
        e.loaded = [me] { me.with([](Adsmanager& m) { m.OnRectangleLoaded(); }); };
        e.load_failed = [me](const platform::AdError& err) {
            me.with([&](Adsmanager& m) { m.OnRectangleLoadFailed(err); });
        };
        e.full_screen_closed = log(kBannerClosed);
    }
    return e;
}

void Adsmanager::RequestBanner() {
    // Each request takes a new number, which cancels older timers. A failure at generation 3 sets
    // a timer holding 3; if a closed full-screen ad then requests anew, the generation is 4 and
    // the timer returns without replacing the new view.
    ++banner_generation_;
    banner_request_waiting_ = false;
    // The old view goes first, so that it and its replacement do not stand at the bottom together.
    if (_bannerView) {
        _bannerView->destroy();
        _bannerView.reset();
    }
    auto* sdk = runtime().service<platform::AdSdk>();
    if (!sdk) return;
    _bannerView =
        sdk->create_banner_view(unit(BannerID, "banner"), sdk->anchored_adaptive_full_width_size(),
                                platform::AdPosition::Bottom);
    if (!_bannerView) return;
    _bannerView->load(platform::AdRequest{});
    _bannerView->set_events(banner_events(true));
}

void Adsmanager::RequestRectangleBanner() {
    // Same order as for the bottom banner, but without a generation number, since no timer
    // requests the rectangle again.
    if (_bannerRectangleView) {
        _bannerRectangleView->destroy();
        _bannerRectangleView.reset();
    }
    auto* sdk = runtime().service<platform::AdSdk>();
    if (!sdk) return;
    _bannerRectangleView = sdk->create_banner_view(unit(BannerRectangleID, "rectangle"),
                                                   platform::AdSize::medium_rectangle(),
                                                   platform::AdPosition::TopRight);
    if (!_bannerRectangleView) return;
    _bannerRectangleView->load(platform::AdRequest{});
    _bannerRectangleView->set_events(banner_events(false));
}

double Adsmanager::BannerRetryDelay(int consecutive_failures) {
    // One failure waits 2 seconds, two wait 4, five wait 32, and six or more wait 64. The cap also
    // keeps the shift within an int however long the failures go on, and this check keeps a
    // negative count, which would be undefined, out of it.
    if (consecutive_failures <= 0) return 0;
    return static_cast<double>(1 << std::min(consecutive_failures, 6));
}

void Adsmanager::schedule_banner_retry() {
    // A device without a network would otherwise ask for a new banner as fast as each request
    // fails; the waits double up to about a minute, in real time so a paused game still backs off.
    const int generation = banner_generation_;
    Ref<Adsmanager> me = self();
    runtime().after_unscaled(BannerRetryDelay(banner_failures_), [me, generation] {
        me.with([&](Adsmanager& m) {
            if (m.banner_generation_ != generation) return;  // something asked anew meanwhile
            // In the background the timer only leaves a note; on_pause(false) makes the request
            // later.
            if (m.in_background_)
                m.banner_request_waiting_ = true;
            else
                m.RequestBanner();
        });
    });
}

void Adsmanager::OnBannerLoaded() {
    // The next failure after a success waits 2 seconds again, however long the waits had grown.
    banner_failures_ = 0;
    runtime().log().info(kBannerLoaded +
                         text_of(_bannerView ? _bannerView->response_info() : std::nullopt));
}

void Adsmanager::OnBannerLoadFailed(const platform::AdError& error) {
    // Raised before scheduling, which reads it: the first failure must wait 2 seconds, and with
    // the count still at 0 it would wait none.
    ++banner_failures_;
    schedule_banner_retry();
    runtime().log().error(kBannerFailed + error.to_string());
}

void Adsmanager::OnBannerFullScreenClosed() {
    // A close is not a failure, so the count stays as it is and the replacement is requested
    // without a delay.
    if (in_background_)
        banner_request_waiting_ = true;
    else
        RequestBanner();
    runtime().log().info(kBannerClosed);
}

void Adsmanager::OnRectangleLoaded() {
    runtime().log().info(kBannerLoaded + text_of(_bannerRectangleView
                                                     ? _bannerRectangleView->response_info()
                                                     : std::nullopt));
}

void Adsmanager::OnRectangleLoadFailed(const platform::AdError& error) {
    // The rectangle is never replaced: it stays empty for the rest of the run.
    runtime().log().error(kBannerFailed + error.to_string());
}

void Adsmanager::LoadInterstitialAd() {
    // Releases the ad held so far, including one that was just shown or failed to show, since both
    // handlers come back here for the next.
    if (_interstitialAd) {
        _interstitialAd->destroy();
        _interstitialAd.reset();
    }
    runtime().log().info(kInterstitialLoading);
    auto* sdk = runtime().service<platform::AdSdk>();
    if (!sdk) return;
    Ref<Adsmanager> me = self();
    sdk->load_interstitial(
        unit(InterstitialID, "interstitial"), platform::AdRequest{},
        [me](std::shared_ptr<platform::InterstitialAd> ad, std::optional<platform::AdError> err) {
            // The answer can come after the manager is gone. Nobody else would then take the ad,
            // so it is ended here.
            if (auto* m = me.get())
                m->OnInterstitialLoaded(std::move(ad), std::move(err));
            else if (ad)
                ad->destroy();
        });
}

void Adsmanager::OnInterstitialLoaded(std::shared_ptr<platform::InterstitialAd> ad,
                                      std::optional<platform::AdError> error) {
    // A null ad without an error counts as a failure too, and is logged with nothing after the
    // colon.
    if (error || !ad) {
        // No further load this run: the next interstitial waits for the next start of the app.
        runtime().log().error(kInterstitialFailed + (error ? error->to_string() : std::string()));
        return;
    }
    // Read before the move below, which leaves `ad` empty.
    runtime().log().info(kInterstitialLoaded + text_of(ad->response_info()));
    _interstitialAd = std::move(ad);
    Ref<Adsmanager> me = self();
    auto log = [me](const char* line) {
        return [me, line] { me.with([&](Adsmanager& m) { m.runtime().log().info(line); }); };
    };
    platform::InterstitialAdEvents e;
    e.paid = [me](const platform::AdValue& v) {
        me.with([&](Adsmanager& m) { m.runtime().log().info(paid_text("Interstitial ad", v)); });
    };
    e.impression = log(kInterstitialImpression);
    e.clicked = log(kInterstitialClicked);
    e.full_screen_opened = log(kInterstitialOpened);
    // Closing and failing to show are the two events that do more than log: each handler starts
    // the load of the next interstitial.
    e.full_screen_closed = [me] {
        me.with([](Adsmanager& m) { m.OnInterstitialFullScreenClosed(); });
    };
    e.full_screen_failed = [me](const platform::AdError& err) {
        me.with([&](Adsmanager& m) { m.OnInterstitialFullScreenFailed(err); });
    };
    _interstitialAd->set_events(std::move(e));
}

void Adsmanager::OnInterstitialFullScreenClosed() {
    runtime().log().info(kInterstitialClosed);
    LoadInterstitialAd();
}

void Adsmanager::OnInterstitialFullScreenFailed(const platform::AdError& error) {
    // The load that follows starts at once; the growing delay is the bottom banner's alone.
    runtime().log().error(kInterstitialShowFailed + error.to_string());
    LoadInterstitialAd();
}

void Adsmanager::ShowAdmobIntersititial() {
    // When no ad is ready the call passes without one: it starts no load, and nothing is shown
    // later on its behalf.
    if (_interstitialAd && _interstitialAd->can_show()) _interstitialAd->show();
}

void Adsmanager::bind(Binder<Adsmanager>& b) {
    // The names are plain strings, so renaming a member does not rename the field or operation
    // bound to it.
    b.field("BannerID", &Adsmanager::BannerID)
        .field("BannerRectangleID", &Adsmanager::BannerRectangleID)
        .field("InterstitialID", &Adsmanager::InterstitialID)
        .op("BannerShow", &Adsmanager::BannerShow)
        .op("BannerHide", &Adsmanager::BannerHide)
        .op("RectangleBannerShow", &Adsmanager::RectangleBannerShow)
        .op("RectangleBannerHide", &Adsmanager::RectangleBannerHide)
        .op("LoadInterstitialAd", &Adsmanager::LoadInterstitialAd)
        .op("ShowAdmobIntersititial", &Adsmanager::ShowAdmobIntersititial);
}
QV_COMPONENT(Adsmanager);

}  // namespace qv::game
