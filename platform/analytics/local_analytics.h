#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/analytics/analytics.h"
#include "platform/analytics/analytics_event.h"
#include "platform/local/lifeline.h"
#include "platform/local/settings_table.h"
#include "platform/service_host.h"

namespace qv::platform {

// Analytics kept locally: each event is one JSON line appended to "analytics.jsonl" in the data
// folder and one "analytics" trace line. A file that cannot be written is reported once; the
// events still reach the trace.
class LocalAnalytics final : public Analytics {
public:
    static constexpr std::string_view kFileName = "analytics.jsonl";
    // A game day writes over a megabyte of events: the file rotates at this size, keeping one
    // older generation (analytics.jsonl.1).
    static constexpr std::uintmax_t kMaxFileBytes = 1u << 20;

    // The defaults are the declared ones (settings_table()).
    struct Config {
        double check_seconds{};
        DependencyStatus status{};
    };

    // The "analytics" settings (see platform/README.md).
    static const SettingsTable<Config>& settings_table();

    LocalAnalytics(ServiceHost& host, const SettingsFile& settings);

    void check_and_fix_dependencies(std::function<void(DependencyStatus)> continuation) override;
    void log_event(std::string_view name) override;
    void log_event(std::string_view name, std::string_view parameter_name,
                   std::string_view parameter_value) override;

    // A script's `set` of an "analytics." setting; nothing when `name` is not one.
    std::optional<bool> set(std::string_view name, std::string_view value, std::string& err) {
        return settings_table().set(config_, name, value, err);
    }

    const std::vector<AnalyticsEvent>& events() const { return events_; }

private:
    void record(AnalyticsEvent event);

    ServiceHost& host_;
    Config config_;
    std::vector<AnalyticsEvent> events_;
    bool write_failed_ = false;
    Lifeline lifeline_;
};

}  // namespace qv::platform
