#include "platform/remote_config/local_remote_config.h"

#include "platform/local/script_value.h"
#include "platform/local/settings_reader.h"

namespace qv::platform {

LocalRemoteConfig::LocalRemoteConfig(ServiceHost& host, const nlohmann::json& settings,
                                     const nlohmann::json& served_values)
    : host_(host), served_(nlohmann::json::object()) {
    SettingsReader read(host, settings, "remote_config");
    latency_seconds_ = read.seconds("latency_seconds", latency_seconds_);
    mode_ = read.choice(kFetchModeWords, "fetch", FetchMode::Ok);
    if (served_values.is_object())
        served_ = served_values;
    else if (!served_values.is_null())
        host_.log_error("remote config: the served values should be a JSON object; serving none");
}

RemoteConfig::Subscription LocalRemoteConfig::subscribe_fetch_completed(FetchCompleted handler) {
    handlers_.emplace(next_subscription_, std::move(handler));
    return next_subscription_++;
}

void LocalRemoteConfig::unsubscribe_fetch_completed(Subscription subscription) {
    handlers_.erase(subscription);
}

void LocalRemoteConfig::fetch(const UserAttributes&, const AppAttributes&) {
    auto mode = mode_;
    if (mode == FetchMode::Ok && !host_.network_reachable()) mode = FetchMode::Fail;
    host_.trace("remote", {{"call", "fetch"}, {"outcome", choice_name(kFetchModeWords, mode)}});
    if (mode == FetchMode::Never) return;
    host_.after(latency_seconds_, lifeline_.guard([this, mode] { complete(mode); }));
}

void LocalRemoteConfig::complete(FetchMode mode) {
    FetchResponse response;
    if (mode == FetchMode::Ok) {
        in_force_ = served_;
        fetched_ = true;
        response = {FetchStatus::Success, ConfigOrigin::Remote};
    } else {
        response = {FetchStatus::Failure, fetched_ ? ConfigOrigin::Cached : ConfigOrigin::Default};
    }
    host_.trace("remote",
                {{"event", "fetch_completed"},
                 {"status", response.status == FetchStatus::Success ? "success" : "failure"},
                 {"keys", in_force_.size()}});
    // Handlers are looked up when the event is delivered: one unsubscribed meanwhile is skipped.
    host_.post(lifeline_.guard([this, response] {
        std::vector<Subscription> ids;
        for (const auto& [id, handler] : handlers_) ids.push_back(id);
        for (auto id : ids) {
            auto it = handlers_.find(id);
            if (it == handlers_.end()) continue;
            auto handler = it->second;  // a handler may unsubscribe itself
            if (handler) handler(response);
        }
    }));
}

bool LocalRemoteConfig::get_bool(std::string_view key, bool fallback) const {
    auto it = in_force_.find(key);
    if (it == in_force_.end() || !it->is_boolean()) return fallback;
    return it->get<bool>();
}

bool LocalRemoteConfig::set(std::string_view name, std::string_view value, std::string& err) {
    if (name == "fetch") return set_choice(kFetchModeWords, "remote.fetch", value, mode_, err);
    if (name == "latency") return set_seconds("remote.latency", value, latency_seconds_, err);
    if (name.empty()) {
        err = "remote.<Key> needs a key";
        return false;
    }
    bool flag = false;
    if (!set_bool("remote." + std::string(name), value, flag, err)) return false;
    served_[std::string(name)] = flag;
    return true;
}

}  // namespace qv::platform
