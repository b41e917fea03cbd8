#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ads/ad_types.h"
#include "platform/ads/full_screen_stage.h"
#include "platform/local/choice.h"
#include "platform/local/settings_table.h"
#include "platform/service_host.h"

namespace qv::platform {

class LocalBannerView;
class LocalInterstitialAd;

// The three kinds of ad the game takes from the ad SDK. A banner view is a rectangle when it
// was created at the medium-rectangle size and the bottom banner otherwise.
enum class AdSlot { Banner = 0, Rectangle = 1, Interstitial = 2 };

std::string_view ad_slot_name(AdSlot slot);

// How the local network answers the requests of one slot.
enum class AdFill { Ok, NoFill, Fail, NoNetwork, InvalidUnit };

inline constexpr ChoiceTable<AdFill, 5> kAdFillWords{{{"ok", AdFill::Ok},
                                                      {"nofill", AdFill::NoFill},
                                                      {"fail", AdFill::Fail},
                                                      {"nonetwork", AdFill::NoNetwork},
                                                      {"invalid", AdFill::InvalidUnit}}};

// A banner view as the window draws it and the simulator checks it.
struct AdViewState {
    AdSlot slot = AdSlot::Banner;
    std::string ad_unit_id;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
    bool visible = false;
    bool loaded = false;
};

// What the local ad SDK's views and interstitials share: the behaviour taken from settings and
// the script, the decision how a request ends, and the record of live views. Views hold it by
// weak pointer, so a view the game keeps after the SDK is gone simply goes quiet.
class LocalAdNetwork {
public:
    // The defaults are the declared ones (settings_table()).
    struct Config {
        double latency_seconds{};
        double fill_rate{};
        std::array<AdFill, 3> fill{};
        bool interstitial_show_fails{};
        AdValue paid{};
        int screen_width{};
        int screen_height{};
        unsigned seed{};
    };

    // The "ads" settings of the network (see platform/README.md).
    static const SettingsTable<Config>& settings_table();

    LocalAdNetwork(ServiceHost& host, const SettingsFile& settings, FullScreenStage& stage);

    ServiceHost& host() { return host_; }
    FullScreenStage& stage() { return stage_; }
    Config& config() { return config_; }
    const Config& config() const { return config_; }

    // How a request made now ends: nothing when it fills, else the error it fails with.
    std::optional<AdError> decide(AdSlot slot, std::string_view ad_unit_id);
    ResponseInfo next_response(AdSlot slot);
    int next_id() { return next_id_++; }

    // One "ad" trace line of the ad SDK.
    void trace(nlohmann::json fields);

    void add_view(const std::shared_ptr<LocalBannerView>& view);
    // The views that are not destroyed, in creation order.
    std::vector<std::shared_ptr<LocalBannerView>> live_views();

    void set_showing(std::weak_ptr<LocalInterstitialAd> ad) { showing_ = std::move(ad); }
    std::shared_ptr<LocalInterstitialAd> showing() const { return showing_.lock(); }

private:
    ServiceHost& host_;
    FullScreenStage& stage_;
    Config config_;
    std::mt19937 rng_;
    std::vector<std::weak_ptr<LocalBannerView>> views_;
    std::weak_ptr<LocalInterstitialAd> showing_;
    int next_id_ = 1;
};

}  // namespace qv::platform
