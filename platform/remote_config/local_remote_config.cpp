/*
 * Simulates a remote configuration with two JSON objects: the served values, which a script can
 * change, and the values in force, which get_bool() reads. A fetch fixes its outcome when it
 * starts, waits out the latency, and on success copies the served values over those in force. The
 * completion event is then posted separately, so handlers already see the new values when they
 * run. Both deferred steps go through the lifeline guard because their lambdas capture this
 * object.
 */
#include "platform/remote_config/local_remote_config.h"

#include "platform/local/script_value.h"

namespace qv::platform {

const SettingsTable<LocalRemoteConfig::Config>& LocalRemoteConfig::settings_table() {
    using C = Config;
    static const SettingsTable<C> table({
        setting::seconds<C>("remote_config.latency_seconds", &C::latency_seconds, 1.0)
            .alias("remote.latency")
            .noted("how long a fetch takes"),
        setting::choice<C>("remote_config.fetch", kFetchModeWords, &C::mode, FetchMode::Ok)
            .alias("remote.fetch")
            .noted("how fetches started from now end"),
    });
    return table;
}

LocalRemoteConfig::LocalRemoteConfig(ServiceHost& host, const SettingsFile& settings,
                                     const nlohmann::json& served_values)
    : host_(host),
      config_(settings_table().read(settings, &host)),
      served_(nlohmann::json::object()) {
    if (served_values.is_object())
        served_ = served_values;
    else if (!served_values.is_null())
        host_.log_error("remote config: the served values should be a JSON object; serving none");
}

RemoteConfig::Subscription LocalRemoteConfig::subscribe_fetch_completed(FetchCompleted handler) {
    handlers_.emplace(next_subscription_, std::move(handler));
    // Ids count up from 1 and are not reused, so a stale id cannot remove a later handler.
    return next_subscription_++;
}

void LocalRemoteConfig::unsubscribe_fetch_completed(Subscription subscription) {
    handlers_.erase(subscription);
}

void LocalRemoteConfig::fetch(const UserAttributes&, const AppAttributes&) {
    auto mode = config_.mode;
    // Mode and reachability are settled here, so changing either during the latency does not alter
    // this fetch. An unreachable network turns Ok into Fail but leaves Never as it is.
    if (mode == FetchMode::Ok && !host_.network_reachable()) mode = FetchMode::Fail;
    host_.trace("remote", {{"call", "fetch"}, {"outcome", choice_name(kFetchModeWords, mode)}});
    if (mode == FetchMode::Never) return;
    host_.after(config_.latency_seconds, lifeline_.guard([this, mode] { complete(mode); }));
}

void LocalRemoteConfig::complete(FetchMode mode) {
    FetchResponse response;
    if (mode == FetchMode::Ok) {
        // The copy is taken at completion, so a value a script sets while the fetch is waiting is
        // still included. Later changes to served_ stay invisible to get_bool() until another
        // fetch succeeds.
        in_force_ = served_;
        fetched_ = true;
        response = {FetchStatus::Success, ConfigOrigin::Remote};
    } else {
        // A failure leaves in_force_ alone, so the origin depends on history: Cached if some
        // earlier fetch succeeded, Default if none has.
        response = {FetchStatus::Failure, fetched_ ? ConfigOrigin::Cached : ConfigOrigin::Default};
    }
    host_.trace("remote",
                {{"event", "fetch_completed"},
                 {"status", response.status == FetchStatus::Success ? "success" : "failure"},
                 {"keys", in_force_.size()}});
    // Handlers are looked up when the event is delivered: one unsubscribed meanwhile is skipped.
    host_.post(lifeline_.guard([this, response] {
        // Handlers may subscribe or unsubscribe while running, which would upset a direct walk
        // over the map. With the ids copied first, a handler added during delivery waits for the
        // next event.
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

std::optional<bool> LocalRemoteConfig::set(std::string_view name, std::string_view value,
                                           std::string& err) {
    // Declared settings are tried before keys, so a name the table handles is not stored as a
    // served value.
    if (auto done = settings_table().set(config_, name, value, err)) return done;
    std::string_view key;
    for (auto prefix : {kScriptPrefix, kOldScriptPrefix})
        if (name.size() > prefix.size() && name.starts_with(prefix) && name[prefix.size()] == '.')
            key = name.substr(prefix.size() + 1);
    if (key.empty()) return std::nullopt;
    bool flag = false;
    if (!set_bool(name, value, flag, err)) return false;
    served_[std::string(key)] = flag;
    return true;
}

}  // namespace qv::platform
