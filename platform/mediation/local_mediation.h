#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/ads/full_screen_stage.h"
#include "platform/local/lifeline.h"
#include "platform/local/settings_table.h"
#include "platform/mediation/mediation.h"
#include "platform/service_host.h"

namespace qv::platform {

// The mediation package as a local stand-in. Which ads are ready and whether a rewarded ad is
// watched to the end come from the "mediation" settings and the script; the ads go up on the
// shared FullScreenStage. Ads are available only once initialised and while the network is
// reachable.
//
// A "flaky" network reports the end of an ad twice, once late; the completion still runs once.
class LocalMediation final : public Mediation {
public:
    enum class Kind { AppOpen = 0, RewardedVideo = 1, RewardedInterstitial = 2 };

    // The defaults are the declared ones (settings_table()).
    struct Config {
        double latency_seconds{};
        std::array<bool, 3> ready{};
        // Rewarded: the player watches to the end. An app-open ad has no result of its own; it
        // always plays through.
        std::array<bool, 3> watched{true, true, true};
        bool flaky{};
    };

    // The "mediation" settings (see platform/README.md).
    static const SettingsTable<Config>& settings_table();

    LocalMediation(ServiceHost& host, const SettingsFile& settings, FullScreenStage& stage);

    void initialize(std::function<void()> done) override;
    bool is_app_open_available() const override;
    void show_app_open(std::function<void()> closed) override;
    bool is_rewarded_video_available() const override;
    void show_rewarded_video(RewardedCompletion completion) override;
    bool is_rewarded_interstitial_available() const override;
    void show_rewarded_interstitial(RewardedCompletion completion) override;
    void hide_banner() override;

    // A script's `set` of a "mediation." setting; nothing when `name` is not one.
    std::optional<bool> set(std::string_view name, std::string_view value, std::string& err) {
        return settings_table().set(config_, name, value, err);
    }

    bool initialized() const { return initialized_; }
    bool banner_visible() const { return banner_visible_; }

private:
    // Whether an ad of the kind could be shown now. An asked availability is a query the game
    // may repeat every frame, so it is traced only when its answer differs from the last one
    // traced for that kind.
    bool available(Kind kind, bool asked) const;
    // Puts the ad up; `finished(watched)` runs once, on the main thread, whatever the network
    // reports and however often.
    void show(Kind kind, std::function<void(bool)> finished);
    void trace(nlohmann::json fields) const;

    ServiceHost& host_;
    FullScreenStage& stage_;
    Config config_;
    bool initialized_ = false;
    bool banner_visible_ = false;
    // The last availability answer traced per kind; none before the first ask.
    mutable std::array<std::optional<bool>, 3> traced_answer_{};
    Lifeline lifeline_;
};

}  // namespace qv::platform
