#pragma once

#include <array>
#include <string_view>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui.h"
#include "platform/calendar/daily_reward_calendar.h"

namespace qv::game {

// The game's side of the daily-reward calendar: opens the calendar, pays a claimed day from its
// own table (coins on days 1 to 4, a garage item on days 5 to 7) and, when its scene starts,
// hides the object of the item won last. Only the latest item is remembered.
class DailyRewardHandler : public qv::Component {
public:
    // "Rewards_Skins" values of the item days.
    static constexpr int kBrazilSkin = 1;   // day 5
    static constexpr int kRim = 2;          // day 6
    static constexpr int kNumberPlate = 3;  // day 7

    qv::Ref<qv::Text> rewardText;
    std::array<int, 4> dailyRewards{100, 200, 300, 400};  // coins for days 1 to 4
    qv::Ref<qv::Object> brazilSkin;
    qv::Ref<qv::Object> Rim1;
    qv::Ref<qv::Object> Numberplate1;

    void start() override;
    void on_destroy() override;

    void ShowCalender();
    // The package's own reward value and picture are ignored: the game pays from its table.
    void CalendarButtonClicked(int dayNumber, int reward, std::string_view rewardSprite);

    static void bind(qv::Binder<DailyRewardHandler>& b);

private:
    void restore_item();

    qv::platform::DailyRewardCalendar::ListenerId listener_ = 0;
    bool listening_ = false;
};

}  // namespace qv::game
