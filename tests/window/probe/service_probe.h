#pragma once

#include <memory>
#include <vector>

#include "engine/scene/component.h"
#include "platform/ads/ad_sdk.h"

namespace qv {
template <class T>
class Binder;
}

namespace qv::window::testing {

// Stands in for the game's ad and calendar code in the window's own tests: asks the services
// for what the window must then draw (banners, the rectangle, the calendar, an interstitial).
class ServiceProbe : public Component {
public:
    bool banner = true;
    bool rectangle = true;
    bool calendar = true;
    float interstitialAfter = -1;  // seconds; below 0: none

    void start() override;
    static void bind(Binder<ServiceProbe>& b);

private:
    std::vector<std::shared_ptr<platform::BannerView>> views_;
    std::shared_ptr<platform::InterstitialAd> interstitial_;
};

}  // namespace qv::window::testing
