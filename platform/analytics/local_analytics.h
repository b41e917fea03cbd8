#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/analytics/analytics.h"
#include "platform/analytics/analytics_event.h"
#include "platform/local/lifeline.h"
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

    LocalAnalytics(ServiceHost& host, const nlohmann::json& settings);

    void check_and_fix_dependencies(std::function<void(DependencyStatus)> continuation) override;
    void log_event(std::string_view name) override;
    void log_event(std::string_view name, std::string_view parameter_name,
                   std::string_view parameter_value) override;

    // Script names after "analytics.": "dependencies available|unavailable".
    bool set(std::string_view name, std::string_view value, std::string& err);

    const std::vector<AnalyticsEvent>& events() const { return events_; }

private:
    void record(AnalyticsEvent event);

    ServiceHost& host_;
    double check_seconds_ = 0.5;
    DependencyStatus status_ = DependencyStatus::Available;
    std::vector<AnalyticsEvent> events_;
    bool write_failed_ = false;
    Lifeline lifeline_;
};

}  // namespace qv::platform
