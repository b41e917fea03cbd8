/*
 * Answers the dependency check after a configured delay and records logged events. Both log_event
 * overloads build an AnalyticsEvent and hand it to record(), which traces it, appends it to the
 * data-folder file as JSON and keeps it in events_. Callbacks go through lifeline_ and the host's
 * queue, so a continuation does not run inside the call that asked for the check.
 */
#include "platform/analytics/local_analytics.h"

#include "platform/local/choice.h"
#include "platform/local/json_file.h"

namespace qv::platform {

namespace {

constexpr ChoiceTable<DependencyStatus, 2> kStatusWords{
    {{"available", DependencyStatus::Available}, {"unavailable", DependencyStatus::Unavailable}}};

}  // namespace

const SettingsTable<LocalAnalytics::Config>& LocalAnalytics::settings_table() {
    using C = Config;
    static const SettingsTable<C> table({
        setting::seconds<C>("analytics.dependency_check_seconds", &C::check_seconds, 0.5)
            .noted("how long the dependency check takes"),
        setting::choice<C>("analytics.dependencies", kStatusWords, &C::status,
                           DependencyStatus::Available),
    });
    return table;
}

LocalAnalytics::LocalAnalytics(ServiceHost& host, const SettingsFile& settings)
    : host_(host), config_(settings_table().read(settings, &host)) {}

void LocalAnalytics::check_and_fix_dependencies(
    std::function<void(DependencyStatus)> continuation) {
    host_.trace("analytics", {{"call", "check_and_fix_dependencies"}});
    // The status is read when the delay ends, so a setting changed during the wait still counts.
    // It is then captured by value, and a change before the posted step runs does not alter the
    // answer.
    host_.after(config_.check_seconds, lifeline_.guard([this, continuation] {
        auto status = config_.status;
        host_.post(lifeline_.guard([this, continuation, status] {
            host_.trace("analytics", {{"event", "dependencies_checked"},
                                      {"status", choice_name(kStatusWords, status)}});
            if (continuation) continuation(status);
        }));
    }));
}

void LocalAnalytics::log_event(std::string_view name) {
    record({std::string(name), {}, {}});
}

void LocalAnalytics::log_event(std::string_view name, std::string_view parameter_name,
                               std::string_view parameter_value) {
    record({std::string(name), std::string(parameter_name), std::string(parameter_value)});
}

void LocalAnalytics::record(AnalyticsEvent event) {
    nlohmann::json line{{"name", event.name}};
    // Checking the name is enough to read the value, because the log_event overloads fill both or
    // neither.
    if (event.parameter_name) {
        line["parameter"] = *event.parameter_name;
        line["value"] = *event.parameter_value;
    }
    host_.trace("analytics", line);
    line["t"] = host_.now();
    std::string err;
    // The append comes first in the condition so that it is tried for every event. With
    // write_failed_ tested first, one failure would stop all later writes.
    if (!append_json_line(host_.data_dir() / kFileName, line, err, kMaxFileBytes) &&
        !write_failed_) {
        write_failed_ = true;
        host_.log_error("analytics: cannot write events: " + err);
    }
    events_.push_back(std::move(event));
}

}  // namespace qv::platform
