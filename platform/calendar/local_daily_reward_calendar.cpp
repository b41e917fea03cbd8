/*
 * Runs a streak of daily rewards on numbered days. claimable_day() compares today() with the last
 * claim, claim() moves the streak on in memory and closes the calendar, and a posted task then
 * calls the listeners and saves. The wall clock is read only in the constructor; later days come
 * from the host's clock and the script's offset. load() needs the day list in place, so the
 * settings are read first.
 */
#include "platform/calendar/local_daily_reward_calendar.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "platform/local/script_value.h"

namespace qv::platform {

namespace {

constexpr double kSecondsPerDay = 24.0 * 60 * 60;

using Day = LocalDailyRewardCalendar::Day;

// Day 1 gives 100 with picture "day_1", and day 7 gives 700 with "day_7".
nlohmann::json default_days() {
    auto days = nlohmann::json::array();
    for (int d = 1; d <= 7; ++d)
        days.push_back({{"reward", d * 100}, {"picture", "day_" + std::to_string(d)}});
    return days;
}

// The rest of the code leans on this check: claim() indexes the list and divides by its size, so
// it must not be empty, and the setter reads both keys without testing them. Extra keys pass.
bool days_shaped(const nlohmann::json& days) {
    if (!days.is_array() || days.empty() || days.size() > 31) return false;
    for (const auto& d : days)
        if (!d.is_object() || !d.contains("reward") || !d["reward"].is_number_integer() ||
            !d.contains("picture") || !d["picture"].is_string())
            return false;
    return true;
}

}  // namespace

const SettingsTable<LocalDailyRewardCalendar::Config>& LocalDailyRewardCalendar::settings_table() {
    using C = Config;
    static const SettingsTable<C> table({
        setting::custom<C>(
            "calendar.days", "1 to 31 objects {reward, picture}", days_shaped, default_days(),
            [](C& c, const nlohmann::json& v) {
                // A configured list replaces the whole cycle: three entries make a three-day
                // calendar.
                c.days.clear();
                for (const auto& d : v)
                    c.days.push_back({d["reward"].get<int>(), d["picture"].get<std::string>()});
            })
            .default_shown("7 default days"),
        setting::make<C>("calendar.start_day",
                         {SettingType::Kind::Integer, std::numeric_limits<long long>::min(),
                          std::numeric_limits<long long>::max()},
                         nullptr, &C::start_day)
            .at_start()
            .default_shown("today")
            .noted("days since 1970"),
    });
    return table;
}

LocalDailyRewardCalendar::LocalDailyRewardCalendar(ServiceHost& host, const SettingsFile& settings)
    : host_(host), file_(host, std::string(kFileName)) {
    auto config = settings_table().read(settings, &host);
    days_ = std::move(config.days);
    auto wall = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    // Without a setting, this is the number of whole UTC days since 1970.
    start_day_ = config.start_day.value_or(wall.time_since_epoch().count());
    load();
}

void LocalDailyRewardCalendar::load() {
    auto doc = file_.load();
    if (!doc) return;
    try {
        int next = doc->at("next_day").get<int>();
        const auto& last = doc->at("last_claim_day");
        // The list may have become shorter since the save: a stored 9 with seven days configured
        // restarts at 1.
        if (next < 1 || next > static_cast<int>(days_.size())) next = 1;
        next_day_ = next;
        // Null means no claim was ever made. A missing key or a wrong type throws instead, and the
        // file is moved aside.
        if (!last.is_null()) last_claim_ = last.get<long long>();
    } catch (const nlohmann::json::exception& e) {
        file_.move_aside(file_.path().string() + ": not a calendar state: " + e.what());
    }
}

void LocalDailyRewardCalendar::save() {
    file_.save({{"next_day", next_day_},
                {"last_claim_day", last_claim_ ? nlohmann::json(*last_claim_) : nullptr}});
}

// The day turns at multiples of 86400 seconds on the host's clock, not at midnight. With start day
// 20000, offset 2 and clock 90000, the quotient 1.04 floors to 1 and today is 20003.
long long LocalDailyRewardCalendar::today() const {
    return start_day_ + day_offset_ +
           static_cast<long long>(std::floor(host_.now() / kSecondsPerDay));
}

// With a last claim on 20000 and next_day_ at 4, day 20000 offers nothing, 20001 offers 4, and
// 20002 or later offers 1 because the streak broke.
std::optional<int> LocalDailyRewardCalendar::claimable_day() const {
    if (!last_claim_) return 1;
    long long now = today();
    // A clock set back before the last claim must not open a second claim for the same day.
    if (now <= *last_claim_) return std::nullopt;
    if (now == *last_claim_ + 1) return next_day_;
    return 1;
}

void LocalDailyRewardCalendar::show() {
    up_ = true;
    auto day = claimable_day();
    host_.trace("calendar",
                {{"call", "show"}, {"claimable_day", day ? nlohmann::json(*day) : nullptr}});
}

void LocalDailyRewardCalendar::close() {
    if (!up_) return;
    up_ = false;
    host_.trace("calendar", {{"event", "closed"}});
}

DailyRewardCalendar::ListenerId LocalDailyRewardCalendar::add_click_listener(
    ClickListener listener) {
    // Ids only grow and the map is sorted by id, so walking it gives the order of adding.
    listeners_.emplace(next_listener_, std::move(listener));
    return next_listener_++;
}

void LocalDailyRewardCalendar::remove_click_listener(ListenerId id) {
    listeners_.erase(id);
}

bool LocalDailyRewardCalendar::claim(int day, std::string& err) {
    if (!up_) {
        err = "calendar: not shown, nothing to claim";
        return false;
    }
    auto claimable = claimable_day();
    if (!claimable) {
        err = "calendar: today's reward is already claimed";
        return false;
    }
    if (day != *claimable) {
        err = "calendar: day " + std::to_string(day) + " cannot be claimed today; day " +
              std::to_string(*claimable) + " can";
        return false;
    }
    // `day` has matched claimable_day(), which lies between 1 and the list's size, so the index is
    // in range.
    const Day reward = days_[static_cast<std::size_t>(day - 1)];
    // Memory changes at once, though the file waits for the listeners, so a second claim on the
    // same day is refused even before the posted task runs.
    last_claim_ = today();
    // Wraps after the last day: with seven days, 3 leads to 4, and 7 % 7 + 1 leads back to 1.
    next_day_ = day % static_cast<int>(days_.size()) + 1;
    host_.trace("calendar", {{"event", "claimed"},
                             {"day", day},
                             {"reward", reward.reward},
                             {"picture", reward.picture}});
    close();
    host_.post(lifeline_.guard([this, day, reward] {
        // Listeners may add or remove listeners while they run, so the loop walks a copy of the
        // ids and looks each one up again. One removed midway is skipped, and one added midway
        // waits for the next claim.
        std::vector<ListenerId> ids;
        for (const auto& [id, fn] : listeners_) ids.push_back(id);
        for (auto id : ids) {
            auto it = listeners_.find(id);
            if (it == listeners_.end()) continue;
            // Copied so that a listener removing itself does not destroy the function being run.
            auto fn = it->second;
            if (fn) fn(day, reward.reward, reward.picture);
        }
        // Only once the listeners have paid (and made the payment durable) is the day recorded
        // as claimed: a kill before this leaves the day to claim again, never a claimed day whose
        // reward is gone.
        save();
    }));
    return true;
}

std::optional<bool> LocalDailyRewardCalendar::set(std::string_view name, std::string_view value,
                                                  std::string& err) {
    Config read_at_start;  // the table refuses its settings: they are read once, at start
    // An empty result means the table does not know the name, so the script's own command is tried
    // next.
    if (auto done = settings_table().set(read_at_start, name, value, err)) return done;
    if (name == "calendar.advance_days") {
        int days = 0;
        if (!set_int("calendar.advance_days", value, 0, 100000, days, err)) return false;
        // Steps add up, so advancing by 1 twice shifts today by 2; negative values are refused.
        // The offset is not saved, while a claim made under it is.
        day_offset_ += days;
        host_.trace("calendar", {{"event", "days_advanced"}, {"days", days}});
        return true;
    }
    return std::nullopt;
}

}  // namespace qv::platform
