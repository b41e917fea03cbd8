#pragma once

#include <functional>
#include <string_view>

namespace qv::platform {

// The daily-reward calendar package: it owns the calendar window, which day may be claimed and
// when, and tells listeners about each claimed day.
class DailyRewardCalendar {
public:
    // `day_number` counts from 1; `reward` and `picture` are what the package itself shows for
    // that day (the game pays from its own table).
    using ClickListener = std::function<void(int day_number, int reward, std::string_view picture)>;
    using ListenerId = int;

    virtual ~DailyRewardCalendar() = default;

    virtual void show() = 0;
    // Listeners run on the main thread, in the order they were added. The claim is recorded
    // only after they return, so a listener that pays makes its payment durable before it
    // returns: a kill in between then costs the claim, never the payment.
    virtual ListenerId add_click_listener(ClickListener listener) = 0;
    // A component that added a listener removes it when it is destroyed; a removed listener is
    // never called again, even for a claim already on its way.
    virtual void remove_click_listener(ListenerId id) = 0;
};

}  // namespace qv::platform
