#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"
#include "platform/ads/ad_sdk.h"

namespace qv::game {

// The bottom banner, the medium rectangle and the interstitial taken straight from the ad SDK.
// It loads them once at start, reloads them after the events that call for it and logs every ad
// event; when they are shown is the placement policy's business (RemoteConfigManager).
//
// The first manager created takes `instance` and lives for the whole run; a later one stands
// down. Bottom-banner reloads after load failures are paced (see RequestBanner in the .cpp).
class Adsmanager : public Component {
public:
    // Held by the running game, one per run: a new run starts with it empty.
    static Ref<Adsmanager>& instance(Runtime& rt) { return rt.instance<Adsmanager>(); }

    // Ad unit identifiers, set in the scene; when left empty they come from the content
    // settings ("ads.units.banner", "rectangle", "interstitial").
    std::string BannerID;
    std::string BannerRectangleID;
    std::string InterstitialID;

    void awake() override;
    void start() override;
    void on_pause(bool paused) override;
    void on_destroy() override;

    // What the placement policy asks of it: each does nothing while its ad is not there.
    void BannerShow();
    void BannerHide();
    void RectangleBannerShow();
    void RectangleBannerHide();
    void LoadInterstitialAd();
    void ShowAdmobIntersititial();

    // The ads as they stand, null until created or loaded (and after a load failure).
    const platform::BannerView* banner_view() const { return _bannerView.get(); }
    const platform::BannerView* rectangle_view() const { return _bannerRectangleView.get(); }
    const platform::InterstitialAd* interstitial_ad() const { return _interstitialAd.get(); }

    // Consecutive bottom-banner load failures since the last success.
    int banner_failures() const { return banner_failures_; }
    // Seconds of unscaled time the n-th consecutive failure waits before the next request.
    static double BannerRetryDelay(int consecutive_failures);

    static void bind(Binder<Adsmanager>& b);

private:
    void RequestBanner();
    void RequestRectangleBanner();

    // Bottom banner handlers.
    void OnBannerLoaded();
    void OnBannerLoadFailed(const platform::AdError& error);
    void OnBannerFullScreenClosed();
    // Medium rectangle handlers.
    void OnRectangleLoaded();
    void OnRectangleLoadFailed(const platform::AdError& error);
    // Interstitial handlers.
    void OnInterstitialLoaded(std::shared_ptr<platform::InterstitialAd> ad,
                              std::optional<platform::AdError> error);
    void OnInterstitialFullScreenClosed();
    void OnInterstitialFullScreenFailed(const platform::AdError& error);

    platform::BannerViewEvents banner_events(bool bottom);
    void schedule_banner_retry();
    std::string unit(const std::string& field, const char* setting) const;
    Ref<Adsmanager> self();

    std::shared_ptr<platform::BannerView> _bannerView;
    std::shared_ptr<platform::BannerView> _bannerRectangleView;
    std::shared_ptr<platform::InterstitialAd> _interstitialAd;
    int banner_failures_ = 0;
    bool in_background_ = false;
    // A bottom-banner request that came due while the app was in the background.
    bool banner_request_waiting_ = false;
    // Bumped by every request, so a retry timer from an older failure does nothing.
    int banner_generation_ = 0;
    bool standing_down_ = false;
};

}  // namespace qv::game
