/*
 * Records notifications instead of scheduling them. Both send methods append the same record to
 * sent and pending, and cancel_all empties pending alone: two sends, a cancel and one more send
 * leave three in sent and one in pending.
 */
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "platform/notifications/notifications.h"

namespace qv::platform::testing {

class FakeNotifications final : public Notifications {
public:
    struct Sent {
        NotificationContent content;
        std::chrono::seconds delay;
        bool repeating = false;
        // Empty for a one-off send, but also for a repeating one given no interval, so test
        // repeating to tell them apart.
        std::optional<std::chrono::seconds> repeat_interval;
    };

    void initialize() override { ++initialize_count; }
    void send(const NotificationContent& content, std::chrono::seconds delay) override {
        sent.push_back({content, delay, false, std::nullopt});
        pending.push_back(sent.back());
    }
    void send_repeating(const NotificationContent& content, std::chrono::seconds delay,
                        std::optional<std::chrono::seconds> repeat) override {
        sent.push_back({content, delay, true, repeat});
        pending.push_back(sent.back());
    }
    void cancel_all() override {
        ++cancel_all_count;
        pending.clear();
    }

    int initialize_count = 0;
    int cancel_all_count = 0;
    std::vector<Sent> sent;     // everything ever sent
    std::vector<Sent> pending;  // sent since the last cancel_all
};

}  // namespace qv::platform::testing
