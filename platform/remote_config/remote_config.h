#pragma once

#include <functional>
#include <string_view>

namespace qv::platform {

// What a fetch may tell about the user and the app. The game sends neither, so both are empty.
struct UserAttributes {};
struct AppAttributes {};

enum class FetchStatus { Success, Failure };
// Where the values now in force came from.
enum class ConfigOrigin { Default, Cached, Remote };

struct FetchResponse {
    FetchStatus status = FetchStatus::Failure;
    ConfigOrigin origin = ConfigOrigin::Default;
};

// The remote-configuration service: a fetch of the app's key-value configuration, a
// fetch-completed event for each fetch that ends, and typed reads of the values in force.
// Handlers run on the main thread, never on the stack of fetch().
class RemoteConfig {
public:
    using FetchCompleted = std::function<void(const FetchResponse&)>;
    using Subscription = int;

    virtual ~RemoteConfig() = default;

    // Every subscribed handler runs on every fetch-completed event, whoever started the fetch.
    virtual Subscription subscribe_fetch_completed(FetchCompleted handler) = 0;
    // After this the handler never runs again, even for an event already on its way.
    virtual void unsubscribe_fetch_completed(Subscription subscription) = 0;

    virtual void fetch(const UserAttributes& user, const AppAttributes& app) = 0;

    // The value of `key` in the configuration in force; `fallback` when the key is absent or
    // holds no boolean. Before any fetch has succeeded every key reads as its fallback.
    virtual bool get_bool(std::string_view key, bool fallback) const = 0;
};

}  // namespace qv::platform
