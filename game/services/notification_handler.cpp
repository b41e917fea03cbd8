/*
 * Ties reminders to app focus: losing it schedules a repeating and a single notification, and
 * regaining it cancels them. Without a notification service nothing happens.
 */
#include "game/services/notification_handler.h"

#include <string>

#include "engine/scene/runtime.h"

namespace qv::game {

void NotificationHandler::start() {
    if (auto* n = runtime().service<platform::Notifications>()) n->initialize();
}

void NotificationHandler::on_focus(bool has_focus) {
    auto* n = runtime().service<platform::Notifications>();
    if (!n) return;
    if (has_focus) {
        // Clearing what is pending here keeps reminders from piling up over repeated switches away
        // from the game.
        n->cancel_all();
        return;
    }
    // Due 3 hours after leaving and every 12 after that (15, 27), whereas the reward reminder
    // below comes once, at 24.
    n->send_repeating(content(kMissionTitle, kMissionText), kMissionDelay, kMissionRepeat);
    n->send(content(kRewardTitle, kRewardText), kRewardDelay);
}

// Icons left empty: the package's default icons.
platform::NotificationContent NotificationHandler::content(std::string_view title,
                                                           std::string_view text) {
    platform::NotificationContent c;
    c.title = std::string(title);
    c.text = std::string(text);
    c.custom_data = std::string(kCustomData);
    return c;
}

void NotificationHandler::bind(Binder<NotificationHandler>&) {}
QV_COMPONENT(NotificationHandler);

}  // namespace qv::game
