#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ads/banner_view.h"
#include "platform/ads/local_ad_network.h"

namespace qv::platform {

// A banner view of the local ad network. A load ends after the network's latency as the
// network decides; a visible loaded view records one impression (and pays) per ad.
class LocalBannerView final : public BannerView,
                              public std::enable_shared_from_this<LocalBannerView> {
public:
    LocalBannerView(std::weak_ptr<LocalAdNetwork> network, int id, std::string ad_unit_id,
                    AdSlot slot, AdSize size, AdPosition position);

    void set_events(BannerViewEvents events) override;
    void load(const AdRequest& request) override;
    void show() override;
    void hide() override;
    void destroy() override;
    std::optional<ResponseInfo> response_info() const override;

    // The player tapped the view: its landing page opens full screen. False when there is
    // nothing to tap (hidden, empty or another full-screen ad up).
    bool click();

    bool live() const { return !destroyed_; }
    AdViewState state() const;

private:
    void finish_load(int generation, std::optional<AdError> error, ResponseInfo response);
    void record_impression();
    // Queues one event to the game: traced and delivered in a later frame, unless the view has
    // been destroyed by then. The handler is looked up at delivery.
    template <class Member, class... Args>
    void emit(std::string_view event, nlohmann::json detail, Member handler, Args... args);
    void trace_call(std::string_view call);

    std::weak_ptr<LocalAdNetwork> network_;
    int id_;
    std::string ad_unit_id_;
    AdSlot slot_;
    AdSize size_;
    AdPosition position_;
    BannerViewEvents events_;
    std::optional<ResponseInfo> response_;
    bool visible_ = true;
    bool loaded_ = false;
    bool impression_recorded_ = false;
    bool destroyed_ = false;
    int load_generation_ = 0;
    int landing_ticket_ = 0;
};

}  // namespace qv::platform
