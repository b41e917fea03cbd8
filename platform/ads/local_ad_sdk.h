#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ads/ad_sdk.h"
#include "platform/ads/local_ad_network.h"
#include "platform/local/lifeline.h"

namespace qv::platform {

// The ad SDK as a local network: fill, latency and failures come from the "ads" settings and
// from the script (see platform/README.md). It keeps, for the window and the simulator, which
// views are live and visible; full-screen ads go up on the shared FullScreenStage.
class LocalAdSdk final : public AdSdk {
public:
    LocalAdSdk(ServiceHost& host, const SettingsFile& settings, FullScreenStage& stage);

    void initialize(std::function<void(const AdInitStatus&)> done) override;
    AdSize anchored_adaptive_full_width_size() const override;
    // That size on a screen of these sides in dp.
    static AdSize adaptive_size(int screen_width_dp, int screen_height_dp);
    std::shared_ptr<BannerView> create_banner_view(std::string_view ad_unit_id, AdSize size,
                                                   AdPosition position) override;
    void load_interstitial(std::string_view ad_unit_id, const AdRequest& request,
                           InterstitialLoaded done) override;

    // A script's `set`: an "ads." setting (the network's or the full-screen stage's) or
    // "ads.click"; nothing when `name` is neither.
    std::optional<bool> set(std::string_view name, std::string_view value, std::string& err);

    // Views that are not destroyed, visible or not.
    std::vector<AdViewState> views() const;
    // Whether a live view of `slot` (Banner or Rectangle) is visible.
    bool view_visible(AdSlot slot) const;

private:
    bool click(std::string_view what, std::string& err);

    ServiceHost& host_;
    std::shared_ptr<LocalAdNetwork> network_;
    Lifeline lifeline_;
};

}  // namespace qv::platform
