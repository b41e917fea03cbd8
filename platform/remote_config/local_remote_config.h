#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/local/choice.h"
#include "platform/local/lifeline.h"
#include "platform/local/settings_table.h"
#include "platform/remote_config/remote_config.h"
#include "platform/service_host.h"

namespace qv::platform {

enum class FetchMode { Ok, Fail, Never };

inline constexpr ChoiceTable<FetchMode, 3> kFetchModeWords{
    {{"ok", FetchMode::Ok}, {"fail", FetchMode::Fail}, {"never", FetchMode::Never}}};

// The remote configuration served from a local JSON document (content/remote_config.json):
// an object of key to value. A fetch ends after the configured latency. It succeeds only when
// set to "ok" and the network is reachable; then the document as it is at that moment comes
// into force. A failed fetch reports Failure and changes nothing; a fetch set to "never" never
// reports at all.
class LocalRemoteConfig final : public RemoteConfig {
public:
    // The defaults are the declared ones (settings_table()).
    struct Config {
        double latency_seconds{};
        FetchMode mode{};
    };

    // The "remote_config" settings (see platform/README.md).
    static const SettingsTable<Config>& settings_table();
    // The script's names of the service: its settings section, and the older short one.
    static constexpr std::string_view kScriptPrefix = "remote_config";
    static constexpr std::string_view kOldScriptPrefix = "remote";

    LocalRemoteConfig(ServiceHost& host, const SettingsFile& settings,
                      const nlohmann::json& served_values);

    Subscription subscribe_fetch_completed(FetchCompleted handler) override;
    void unsubscribe_fetch_completed(Subscription subscription) override;
    void fetch(const UserAttributes& user, const AppAttributes& app) override;
    bool get_bool(std::string_view key, bool fallback) const override;

    // A script's `set`: a "remote_config." setting, or "remote_config.<Key>" ("remote.<Key>"),
    // the served value of a key of the document; nothing when `name` is neither.
    std::optional<bool> set(std::string_view name, std::string_view value, std::string& err);

private:
    void complete(FetchMode mode);

    ServiceHost& host_;
    Config config_;
    nlohmann::json served_;                               // what the server would answer now
    nlohmann::json in_force_ = nlohmann::json::object();  // what the game reads
    bool fetched_ = false;
    std::map<Subscription, FetchCompleted> handlers_;
    Subscription next_subscription_ = 1;
    Lifeline lifeline_;
};

}  // namespace qv::platform
