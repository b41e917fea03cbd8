#include "platform/analytics/local_analytics.h"

#include "platform/local/choice.h"
#include "platform/local/json_file.h"
#include "platform/local/script_value.h"
#include "platform/local/settings_reader.h"

namespace qv::platform {

namespace {

constexpr ChoiceTable<DependencyStatus, 2> kStatusWords{
    {{"available", DependencyStatus::Available}, {"unavailable", DependencyStatus::Unavailable}}};

}  // namespace

LocalAnalytics::LocalAnalytics(ServiceHost& host, const nlohmann::json& settings) : host_(host) {
    SettingsReader read(host, settings, "analytics");
    check_seconds_ = read.seconds("dependency_check_seconds", check_seconds_);
    status_ = read.choice(kStatusWords, "dependencies", DependencyStatus::Available);
}

void LocalAnalytics::check_and_fix_dependencies(
    std::function<void(DependencyStatus)> continuation) {
    host_.trace("analytics", {{"call", "check_and_fix_dependencies"}});
    host_.after(check_seconds_, lifeline_.guard([this, continuation] {
        auto status = status_;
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
    if (event.parameter_name) {
        line["parameter"] = *event.parameter_name;
        line["value"] = *event.parameter_value;
    }
    host_.trace("analytics", line);
    line["t"] = host_.now();
    std::string err;
    if (!append_json_line(host_.data_dir() / kFileName, line, err, kMaxFileBytes) &&
        !write_failed_) {
        write_failed_ = true;
        host_.log_error("analytics: cannot write events: " + err);
    }
    events_.push_back(std::move(event));
}

bool LocalAnalytics::set(std::string_view name, std::string_view value, std::string& err) {
    if (name == "dependencies")
        return set_choice(kStatusWords, "analytics.dependencies", value, status_, err);
    err = "unknown service setting 'analytics." + std::string(name) + "'";
    return false;
}

}  // namespace qv::platform
