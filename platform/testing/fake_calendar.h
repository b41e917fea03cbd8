/*
 * Counts calendar openings and lets a test play the player's claim, passing the day, reward and
 * picture to the registered listeners in the order they were added.
 */
#pragma once

#include <map>
#include <string>

#include "platform/calendar/daily_reward_calendar.h"

namespace qv::platform::testing {

class FakeCalendar final : public DailyRewardCalendar {
public:
    void show() override { ++show_count; }
    ListenerId add_click_listener(ClickListener listener) override {
        listeners[next_] = std::move(listener);
        return next_++;
    }
    void remove_click_listener(ListenerId id) override { listeners.erase(id); }

    // The player claims a day: every listener added now hears of it.
    void click(int day, int reward = 0, std::string_view picture = "") {
        // Iterating over a copy lets listeners add or remove others during the click. The lookup
        // in the live map skips one removed meanwhile, and one added meanwhile waits for the next
        // click.
        auto now = listeners;
        for (auto& [id, fn] : now)
            if (listeners.count(id) && fn) fn(day, reward, picture);
    }

    int show_count = 0;
    std::map<ListenerId, ClickListener> listeners;

private:
    ListenerId next_ = 1;
};

}  // namespace qv::platform::testing
