#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/local/lifeline.h"
#include "platform/local/settings_table.h"
#include "platform/service_host.h"

namespace qv::platform {

enum class FullScreenKind {
    Interstitial,
    BannerLanding,
    AppOpen,
    RewardedVideo,
    RewardedInterstitial
};

std::string_view full_screen_kind_name(FullScreenKind kind);

enum class FullScreenEnding { PlayedThrough, ClosedEarly };

// Whether the player asked for an ad of this kind (a rewarded ad, a banner's landing page) or it
// came unasked at a break in play (an interstitial, an app-open ad): only the unasked are capped.
bool full_screen_unasked(FullScreenKind kind);

// The one full-screen ad that the local ad SDK and mediation can have up at a time. An ad plays
// for `duration` seconds of unscaled time; with auto-close it then closes itself (the simulator),
// without it it stays up until the player presses close (the window). Closing before the
// duration is over is closing early, which is what costs the player a reward.
//
// Like a real network it caps how often ads come unasked: with `cap_seconds` above 0 an
// interstitial or app-open ad is refused until that long after the last unasked one went up. A
// fresh install (no `ad_cap.json` in the data folder yet) counts as one that went up at start,
// so a new player meets the game before any ad; a rewarded ad the player asks for is never
// capped, nor does it count.
class FullScreenStage {
public:
    // Kept once the network has met this device, so that the next run is no fresh install.
    static constexpr std::string_view kFileName = "ad_cap.json";

    // The defaults are the declared ones (settings_table()).
    struct Config {
        double duration_seconds{};
        bool auto_close{};
        double cap_seconds{};
    };

    // The "ads.full_screen" settings (see platform/README.md).
    static const SettingsTable<Config>& settings_table();

    FullScreenStage(ServiceHost& host, const SettingsFile& settings);

    // Puts an ad up unless one already is. `ended` runs once, when it ends. Returns a ticket for
    // withdraw(), or 0 when the stage was busy.
    int open(FullScreenKind kind, std::function<void(FullScreenEnding)> ended);
    // The player's close button; false when no ad was up.
    bool close();
    // Takes the ad of `ticket` down without running its `ended` (its owner destroyed it).
    void withdraw(int ticket);

    // Whether an ad of `kind` would be refused by the cap now. Asking traces nothing.
    bool capped(FullScreenKind kind) const;

    std::optional<FullScreenKind> current() const;
    bool busy() const { return current().has_value(); }
    // Whether the ad up has played its duration, so closing it now is not closing early.
    bool played_through() const { return kind_ && played_through_; }

    // A script's `set` of one of the stage's settings; nothing when `name` is not one.
    std::optional<bool> set(std::string_view name, std::string_view value, std::string& err) {
        return settings_table().set(config_, name, value, err);
    }

private:
    void end(FullScreenEnding ending);

    ServiceHost& host_;
    Config config_;
    std::optional<FullScreenKind> kind_;
    std::function<void(FullScreenEnding)> ended_;
    int ticket_ = 0;
    int next_ticket_ = 1;
    bool played_through_ = false;
    std::optional<double> last_unasked_;  // host time an unasked ad last went up
    Lifeline lifeline_;
};

}  // namespace qv::platform
