#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/ads/ad_types.h"
#include "platform/ads/banner_view.h"
#include "platform/ads/interstitial_ad.h"

namespace qv::platform {

// The mobile ad SDK the game takes its bottom banner, medium rectangle and interstitial from.
// Every call is made on the main thread; every callback and event arrives on the main thread,
// in a later frame than the call that caused it.
class AdSdk {
public:
    // Receives the ad, or none and the reason.
    using InterstitialLoaded =
        std::function<void(std::shared_ptr<InterstitialAd>, std::optional<AdError>)>;

    virtual ~AdSdk() = default;

    // Loads may start before the completion has run; the SDK copes.
    virtual void initialize(std::function<void(const AdInitStatus&)> done) = 0;

    // The anchored adaptive banner size for the current orientation at full screen width.
    virtual AdSize anchored_adaptive_full_width_size() const = 0;

    // A new banner view, visible and empty until an ad has loaded into it.
    virtual std::shared_ptr<BannerView> create_banner_view(std::string_view ad_unit_id, AdSize size,
                                                           AdPosition position) = 0;

    // Loads one interstitial; `done` gets it once it has loaded, or none and an error. There is
    // no ad object while the load is under way, so nothing can be shown until `done` has run.
    virtual void load_interstitial(std::string_view ad_unit_id, const AdRequest& request,
                                   InterstitialLoaded done) = 0;
};

}  // namespace qv::platform
