#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ads/interstitial_ad.h"
#include "platform/ads/local_ad_network.h"

namespace qv::platform {

// A loaded interstitial of the local ad network. It goes up on the network's full-screen stage
// and is spent once shown.
class LocalInterstitialAd final : public InterstitialAd,
                                  public std::enable_shared_from_this<LocalInterstitialAd> {
public:
    LocalInterstitialAd(std::weak_ptr<LocalAdNetwork> network, int id, ResponseInfo response);

    void set_events(InterstitialAdEvents events) override;
    bool can_show() const override;
    void show() override;
    void destroy() override;
    std::optional<ResponseInfo> response_info() const override;

    // The player tapped the ad while it is up.
    bool click();

private:
    template <class Member, class... Args>
    void emit(std::string_view event, nlohmann::json detail, Member handler, Args... args);
    void fail_to_show(AdError error);

    std::weak_ptr<LocalAdNetwork> network_;
    int id_;
    ResponseInfo response_;
    InterstitialAdEvents events_;
    bool shown_ = false;
    bool up_ = false;
    bool destroyed_ = false;
    int ticket_ = 0;
};

}  // namespace qv::platform
