#pragma once

#include <chrono>
#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "platform/notifications/notifications.h"

namespace qv::game {

// Schedules the two reminders whenever the app loses focus and cancels every notification when
// it comes back, so reminders only ever arrive while the game is not in front. The package keeps
// what is pending; the game keeps no record of it and checks no result.
class NotificationHandler : public qv::Component {
public:
    static constexpr std::string_view kCustomData = "From Notification";

    static constexpr std::string_view kMissionTitle = "Quorvane: Urgent Mission";
    static constexpr std::string_view kMissionText =
        "New police cars available! Transport them to the police station and earn rewards.";
    static constexpr std::chrono::hours kMissionDelay{3};
    static constexpr std::chrono::hours kMissionRepeat{12};

    static constexpr std::string_view kRewardTitle = "Your Daily Reward is ready!";
    static constexpr std::string_view kRewardText = "Come back to claim it!";
    static constexpr std::chrono::hours kRewardDelay{24};

    void start() override;
    void on_focus(bool has_focus) override;

    static void bind(qv::Binder<NotificationHandler>& b);

private:
    static qv::platform::NotificationContent content(std::string_view title, std::string_view text);
};

}  // namespace qv::game
