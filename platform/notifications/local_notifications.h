#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/local/json_file.h"
#include "platform/local/lifeline.h"
#include "platform/local/settings_table.h"
#include "platform/notifications/notifications.h"
#include "platform/service_host.h"

namespace qv::platform {

struct PendingNotification {
    int id = 0;
    NotificationContent content;
    // On the app's unscaled clock (ServiceHost::now).
    double due_seconds = 0;
    std::optional<double> repeat_seconds;
};

// Notifications kept in "notifications.json" in the data folder, rewritten on every change, so
// what is pending survives the app. While the app runs, a notification falls due on the app's
// clock: it is traced as delivered, a repeating one is moved to its next time, a one-time one
// is removed.
class LocalNotifications final : public Notifications {
public:
    static constexpr std::string_view kFileName = "notifications.json";

    // The defaults are the declared ones (settings_table()).
    struct Config {
        bool permitted{};
    };

    // The "notifications" settings (see platform/README.md).
    static const SettingsTable<Config>& settings_table();

    LocalNotifications(ServiceHost& host, const SettingsFile& settings);

    void initialize() override;
    void send(const NotificationContent& content, std::chrono::seconds delay) override;
    void send_repeating(const NotificationContent& content, std::chrono::seconds delay,
                        std::optional<std::chrono::seconds> repeat_interval) override;
    void cancel_all() override;

    // A script's `set` of a "notifications." setting; nothing when `name` is not one.
    std::optional<bool> set(std::string_view name, std::string_view value, std::string& err) {
        return settings_table().set(config_, name, value, err);
    }

    const std::vector<PendingNotification>& pending() const { return pending_; }
    std::vector<PendingNotification> pending_titled(std::string_view title) const;

private:
    void schedule(const NotificationContent& content, std::chrono::seconds delay,
                  std::optional<std::chrono::seconds> repeat);
    void arm(int id, double due);
    void fall_due(int id);
    void load();
    void save();

    ServiceHost& host_;
    JsonFile file_;
    Config config_;
    bool initialized_ = false;
    std::vector<PendingNotification> pending_;
    int next_id_ = 1;
    Lifeline lifeline_;
};

}  // namespace qv::platform
