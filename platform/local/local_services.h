#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ads/full_screen_stage.h"
#include "platform/ads/local_ad_sdk.h"
#include "platform/analytics/local_analytics.h"
#include "platform/calendar/local_daily_reward_calendar.h"
#include "platform/consent/local_consent.h"
#include "platform/mediation/local_mediation.h"
#include "platform/notifications/local_notifications.h"
#include "platform/rate/local_rate_prompt.h"
#include "platform/remote_config/local_remote_config.h"
#include "platform/service_host.h"
#include "platform/services.h"

namespace qv::platform {

// All eight local stand-ins, built from settings.json (and the remote values document), with
// the hooks the simulator's script and the window need. The names `set` accepts are listed in
// platform/README.md: every setting a service declares, under its settings-file key, and the
// player's actions.
class LocalServices {
public:
    // `remote_values` is the document the remote configuration serves (content/
    // remote_config.json): an object of key to value. `settings_file` names the file the settings
    // came from in the errors about them.
    LocalServices(ServiceHost& host, const nlohmann::json& settings,
                  const nlohmann::json& remote_values = nlohmann::json::object(),
                  std::string settings_file = {});

    // Every declared setting, the services' and the game's, section by section as the README
    // lists them.
    static std::vector<const SettingDecl*> declared_settings();
    // Those settings as the table of platform/README.md (a test keeps the two the same).
    static std::string settings_markdown();
    LocalServices(const LocalServices&) = delete;
    LocalServices& operator=(const LocalServices&) = delete;

    Services& services() { return services_; }

    // --- Script and window hooks ---------------------------------------------------------------
    // Changes one behaviour or performs one player action ("ads.banner.fill nofill",
    // "consent.answer obtained"). On a bad name or value nothing changes and `err` says why.
    bool set(std::string_view name, std::string_view value, std::string& err);
    // The close button of the full-screen ad; false when none is up.
    bool close_full_screen_ad();
    // The player clicks `day` in the shown calendar (see LocalDailyRewardCalendar::claim).
    bool claim(int day, std::string& err);

    // --- What the window draws ------------------------------------------------------------------
    std::vector<AdViewState> visible_ad_views() const;
    std::optional<FullScreenKind> full_screen_ad() const { return stage_.current(); }
    // Closing now keeps the reward ("Close" rather than "Skip").
    bool full_screen_ad_played_through() const { return stage_.played_through(); }
    bool consent_form_up() const { return consent_.form_up(); }
    bool calendar_up() const { return calendar_.up(); }
    bool rate_prompt_up() const { return rate_.up(); }

    // --- What expectations check ----------------------------------------------------------------
    const std::vector<AnalyticsEvent>& analytics_events() const { return analytics_.events(); }
    bool banner_shown() const { return ads_.view_visible(AdSlot::Banner); }
    bool rectangle_shown() const { return ads_.view_visible(AdSlot::Rectangle); }
    std::vector<PendingNotification> pending_notifications(std::string_view title) const {
        return notifications_.pending_titled(title);
    }
    std::optional<int> claimable_day() const { return calendar_.claimable_day(); }
    ConsentStatus consent_status() const { return consent_.consent_status(); }
    bool mediation_banner_visible() const { return mediation_.banner_visible(); }

    // The stand-ins themselves, for tools that need more than the above.
    LocalAdSdk& local_ads() { return ads_; }
    LocalMediation& local_mediation() { return mediation_; }
    LocalRemoteConfig& local_remote_config() { return remote_config_; }
    LocalAnalytics& local_analytics() { return analytics_; }
    LocalNotifications& local_notifications() { return notifications_; }
    LocalDailyRewardCalendar& local_calendar() { return calendar_; }
    LocalRatePrompt& local_rate() { return rate_; }
    LocalConsent& local_consent() { return consent_; }

private:
    LocalServices(ServiceHost& host, const SettingsFile& settings,
                  const nlohmann::json& remote_values);

    FullScreenStage stage_;
    LocalAdSdk ads_;
    LocalMediation mediation_;
    LocalRemoteConfig remote_config_;
    LocalAnalytics analytics_;
    LocalNotifications notifications_;
    LocalDailyRewardCalendar calendar_;
    LocalRatePrompt rate_;
    LocalConsent consent_;
    Services services_;
};

}  // namespace qv::platform
