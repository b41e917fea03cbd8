#pragma once

#include <map>
#include <string>

#include "platform/remote_config/remote_config.h"

namespace qv::platform::testing {

// Values are set by the test; fetches complete when the test calls complete_fetch().
class FakeRemoteConfig final : public RemoteConfig {
public:
    Subscription subscribe_fetch_completed(FetchCompleted handler) override {
        handlers[next_] = std::move(handler);
        return next_++;
    }
    void unsubscribe_fetch_completed(Subscription s) override { handlers.erase(s); }
    void fetch(const UserAttributes&, const AppAttributes&) override { ++fetch_count; }
    bool get_bool(std::string_view key, bool fallback) const override {
        auto it = values.find(std::string(key));
        return it == values.end() ? fallback : it->second;
    }

    // Sends a fetch-completed event to every handler subscribed now.
    void complete_fetch(FetchResponse response = {FetchStatus::Success, ConfigOrigin::Remote}) {
        auto now = handlers;
        for (auto& [id, handler] : now)
            if (handlers.count(id) && handler) handler(response);
    }

    std::map<std::string, bool> values;
    std::map<Subscription, FetchCompleted> handlers;
    int fetch_count = 0;

private:
    Subscription next_ = 1;
};

}  // namespace qv::platform::testing
