#pragma once

#include <optional>

#include "platform/ads/ad_types.h"

namespace qv::platform {

// A loaded full-screen interstitial. It exists only once its load has succeeded (see
// AdSdk::load_interstitial), can be shown once, and is then spent: the game destroys it and
// loads a new one.
class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;

    virtual void set_events(InterstitialAdEvents events) = 0;
    // True while the ad is loaded, not yet shown and not destroyed.
    virtual bool can_show() const = 0;
    // Opens the ad full screen: `full_screen_opened`, then `full_screen_closed` when the player
    // closes it. When it cannot be shown the only event is `full_screen_failed`.
    virtual void show() = 0;
    virtual void destroy() = 0;

    virtual std::optional<ResponseInfo> response_info() const = 0;
};

}  // namespace qv::platform
