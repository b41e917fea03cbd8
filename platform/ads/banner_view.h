#pragma once

#include <optional>

#include "platform/ads/ad_types.h"

namespace qv::platform {

// One banner view of the ad SDK: created at a size and a screen position, visible from the
// moment it is created (it shows its ad once one has loaded), loaded with a request, and
// destroyed when the game no longer wants it. After destroy() it is gone from the screen, every
// call on it does nothing and no event of it is delivered any more.
class BannerView {
public:
    virtual ~BannerView() = default;

    // Replaces the handlers. Handlers set after load() still receive that load's result: results
    // are delivered later, on the main thread.
    virtual void set_events(BannerViewEvents events) = 0;
    // Starts loading an ad; the result comes as `loaded` or `load_failed`. A second load while
    // one is under way replaces it: only the newest load reports.
    virtual void load(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;

    // Of the last ad loaded; nothing before the first load succeeded.
    virtual std::optional<ResponseInfo> response_info() const = 0;
};

}  // namespace qv::platform
