#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/calendar/daily_reward_calendar.h"
#include "platform/local/json_file.h"
#include "platform/local/lifeline.h"
#include "platform/local/settings_table.h"
#include "platform/service_host.h"

namespace qv::platform {

// The calendar kept in "calendar.json" in the data folder: the next day to claim and the
// calendar day of the last claim. One day may be claimed per calendar day; missing a calendar
// day starts again from day 1, and after the last day the calendar starts again from day 1.
//
// Calendar days come from the wall clock at start plus the app's unscaled clock, shifted by the
// script ("calendar.advance_days N"), so a script can play several days in a few seconds.
class LocalDailyRewardCalendar final : public DailyRewardCalendar {
public:
    static constexpr std::string_view kFileName = "calendar.json";

    struct Day {
        int reward = 0;
        std::string picture;
    };

    // The defaults are the declared ones (settings_table()).
    struct Config {
        std::vector<Day> days;
        std::optional<long long> start_day;  // days since 1970; none: today by the wall clock
    };

    // The "calendar" settings (see platform/README.md).
    static const SettingsTable<Config>& settings_table();

    LocalDailyRewardCalendar(ServiceHost& host, const SettingsFile& settings);

    void show() override;
    ListenerId add_click_listener(ClickListener listener) override;
    void remove_click_listener(ListenerId id) override;

    // The player clicks day `day` in the shown calendar. Refused, with the reason in `err`, when
    // the calendar is not up or `day` is not the day that may be claimed today. A claim closes
    // the calendar.
    bool claim(int day, std::string& err);
    void close();

    // A script's `set`: "calendar.advance_days N"; nothing for any other name.
    std::optional<bool> set(std::string_view name, std::string_view value, std::string& err);

    bool up() const { return up_; }
    // The day that may be claimed today, or nothing when today's claim is made.
    std::optional<int> claimable_day() const;
    const std::vector<Day>& days() const { return days_; }

private:
    long long today() const;
    void load();
    void save();

    ServiceHost& host_;
    JsonFile file_;
    std::vector<Day> days_;
    long long start_day_ = 0;
    long long day_offset_ = 0;
    int next_day_ = 1;
    std::optional<long long> last_claim_;
    bool up_ = false;
    std::map<ListenerId, ClickListener> listeners_;
    ListenerId next_listener_ = 1;
    Lifeline lifeline_;
};

}  // namespace qv::platform
