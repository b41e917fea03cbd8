#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace qv::platform {

// What a local notification shows. Empty icons mean the package's default icons.
struct NotificationContent {
    std::string title;
    std::string text;
    std::string small_icon;
    std::string large_icon;
    // Travels with the notification to the app that opens it.
    std::string custom_data;
};

// The local-notifications package. Nothing is scheduled before initialize(); the game checks no
// result, so a notification the package cannot schedule is simply never delivered.
class Notifications {
public:
    virtual ~Notifications() = default;

    virtual void initialize() = 0;
    // Delivered once, `delay` from now.
    virtual void send(const NotificationContent& content, std::chrono::seconds delay) = 0;
    // Delivered `delay` from now and then every `repeat_interval`; without an interval it is
    // delivered once, like send().
    virtual void send_repeating(const NotificationContent& content, std::chrono::seconds delay,
                                std::optional<std::chrono::seconds> repeat_interval) = 0;
    // Cancels every pending notification, repeating ones included.
    virtual void cancel_all() = 0;
};

}  // namespace qv::platform
