#include "platform/local/local_services.h"

namespace qv::platform {

LocalServices::LocalServices(ServiceHost& host, const nlohmann::json& settings,
                             const nlohmann::json& remote_values)
    : stage_(host, settings),
      ads_(host, settings, stage_),
      mediation_(host, settings, stage_),
      remote_config_(host, settings, remote_values),
      analytics_(host, settings),
      notifications_(host, settings),
      calendar_(host, settings),
      rate_(host, settings),
      consent_(host, settings),
      services_{ads_,           mediation_, remote_config_, analytics_,
                notifications_, calendar_,  rate_,          consent_} {
    if (!settings.is_object() && !settings.is_null())
        host.log_error("settings: expected a JSON object; every service uses its defaults");
}

bool LocalServices::set(std::string_view name, std::string_view value, std::string& err) {
    // "consent" alone sets the SDK's decision; every other name is "<service>.<rest>".
    if (name == "consent") return consent_.set("", value, err);
    auto dot = name.find('.');
    auto service = name.substr(0, dot);
    auto rest = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (dot != std::string_view::npos && !rest.empty()) {
        if (service == "ads") return ads_.set(rest, value, err);
        if (service == "mediation") return mediation_.set(rest, value, err);
        if (service == "remote") return remote_config_.set(rest, value, err);
        if (service == "analytics") return analytics_.set(rest, value, err);
        if (service == "notifications") return notifications_.set(rest, value, err);
        if (service == "calendar") return calendar_.set(rest, value, err);
        if (service == "rate") return rate_.set(rest, value, err);
        if (service == "consent") return consent_.set(rest, value, err);
    }
    err = "unknown service setting '" + std::string(name) + "'";
    return false;
}

bool LocalServices::close_full_screen_ad() {
    return stage_.close();
}

bool LocalServices::claim(int day, std::string& err) {
    return calendar_.claim(day, err);
}

std::vector<AdViewState> LocalServices::visible_ad_views() const {
    std::vector<AdViewState> out;
    for (auto& view : ads_.views())
        if (view.visible) out.push_back(view);
    return out;
}

}  // namespace qv::platform
