/*
 * Keeps scheduled notifications in pending_, mirrored in a file, and delivers them as trace lines
 * through host timers. schedule adds an entry, saves the list and arms a timer; when that fires,
 * fall_due looks the entry up by id, reports it, then removes it or moves it on by its repeat
 * interval. The file is read in the constructor, before initialize, which only lets sends through.
 * Scheduling, delivery and cancelling each write the whole list again.
 */
#include "platform/notifications/local_notifications.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/local/choice.h"

namespace qv::platform {

namespace {

constexpr ChoiceTable<bool, 2> kPermissionWords{{{"granted", true}, {"denied", false}}};

nlohmann::json to_json(const PendingNotification& n) {
    nlohmann::json j{{"id", n.id},
                     {"title", n.content.title},
                     {"text", n.content.text},
                     {"small_icon", n.content.small_icon},
                     {"large_icon", n.content.large_icon},
                     {"custom_data", n.content.custom_data},
                     {"due_seconds", n.due_seconds},
                     {"repeat_seconds", nullptr}};
    // A one-shot keeps the null. The key is written either way because from_json reads it with
    // at(), which throws when it is missing.
    if (n.repeat_seconds) j["repeat_seconds"] = *n.repeat_seconds;
    return j;
}

// Throws nlohmann::json::exception when the entry lacks a field or has one of the wrong type.
PendingNotification from_json(const nlohmann::json& j) {
    PendingNotification n;
    n.id = j.at("id").get<int>();
    n.content.title = j.at("title").get<std::string>();
    n.content.text = j.at("text").get<std::string>();
    n.content.small_icon = j.at("small_icon").get<std::string>();
    n.content.large_icon = j.at("large_icon").get<std::string>();
    n.content.custom_data = j.at("custom_data").get<std::string>();
    n.due_seconds = j.at("due_seconds").get<double>();
    const auto& repeat = j.at("repeat_seconds");
    if (!repeat.is_null()) n.repeat_seconds = repeat.get<double>();
    return n;
}

}  // namespace

const SettingsTable<LocalNotifications::Config>& LocalNotifications::settings_table() {
    using C = Config;
    static const SettingsTable<C> table({
        setting::choice<C>("notifications.permission", kPermissionWords, &C::permitted, true),
    });
    return table;
}

LocalNotifications::LocalNotifications(ServiceHost& host, const SettingsFile& settings)
    : host_(host), file_(host, std::string(kFileName)), config_(settings_table().read(settings, &host)) {
    load();
}

void LocalNotifications::load() {
    auto doc = file_.load();
    if (!doc) return;
    try {
        // Built in a local list first, so an exception half way leaves pending_ and next_id_ as
        // they were.
        std::vector<PendingNotification> pending;
        for (const auto& entry : doc->at("pending")) pending.push_back(from_json(entry));
        int next_id = doc->at("next_id").get<int>();
        // Ids are handed out upwards from next_id; a file whose ids leave no room above them is
        // not one this service wrote.
        constexpr int kTop = std::numeric_limits<int>::max();
        if (next_id < 0) throw std::out_of_range("next_id is negative");
        for (const auto& n : pending) {
            if (n.id < 0 || n.id >= kTop) throw std::out_of_range("a notification id is out of range");
            // A next_id of 3 with ids 2 and 7 in the list becomes 8, so the next id handed out
            // lies above the loaded ones.
            next_id = std::max(next_id, n.id + 1);
        }
        pending_ = std::move(pending);
        next_id_ = next_id;
    } catch (const std::exception& e) {
        file_.move_aside(file_.path().string() +
                         ": not a list of pending notifications: " + e.what());
    }
}

void LocalNotifications::save() {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& n : pending_) list.push_back(to_json(n));
    file_.save({{"next_id", next_id_}, {"pending", std::move(list)}});
}

void LocalNotifications::initialize() {
    initialized_ = true;
    host_.trace("notification", {{"call", "initialize"}});
}

void LocalNotifications::send(const NotificationContent& content, std::chrono::seconds delay) {
    schedule(content, delay, std::nullopt);
}

void LocalNotifications::send_repeating(const NotificationContent& content,
                                        std::chrono::seconds delay,
                                        std::optional<std::chrono::seconds> repeat_interval) {
    schedule(content, delay, repeat_interval);
}

void LocalNotifications::schedule(const NotificationContent& content, std::chrono::seconds delay,
                                  std::optional<std::chrono::seconds> repeat) {
    // Built from the arguments as given: a delay of -5 is traced as -5 although it falls due at
    // once, and a repeat of 0 is traced as 0 although it is taken as none.
    nlohmann::json line{{"call", repeat ? "send_repeating" : "send"},
                        {"title", content.title},
                        {"delay_seconds", delay.count()},
                        {"repeat_seconds", repeat ? nlohmann::json(repeat->count()) : nullptr}};
    // Initialisation is checked first, so it is the reason named when permission is missing too. A
    // refused send uses no id and does not touch the file.
    const char* refused = !initialized_ ? "not initialised" : !config_.permitted ? "no permission" : "";
    if (*refused) {
        line["dropped"] = refused;
        host_.trace("notification", line);
        host_.log_info("notifications: '" + content.title + "' not scheduled: " + refused);
        return;
    }
    // A repeat interval of zero or less would fall due on every frame; it is taken as none.
    if (repeat && repeat->count() <= 0) repeat.reset();
    // Two billion sends in one install would run out of ids; start again low rather than
    // overflow.
    if (next_id_ == std::numeric_limits<int>::max()) next_id_ = 1;
    // due_seconds is a point on the host's clock, not a delay: at 100 a delay of 30 gives 130, and
    // a negative delay gives 100.
    PendingNotification n{next_id_++, content,
                          host_.now() + static_cast<double>(std::max<long long>(0, delay.count())),
                          std::nullopt};
    if (repeat) n.repeat_seconds = static_cast<double>(repeat->count());
    line["id"] = n.id;
    host_.trace("notification", line);
    pending_.push_back(n);
    save();
    arm(n.id, n.due_seconds);
}

void LocalNotifications::arm(int id, double due) {
    // A time already past gives a wait of 0. The callback holds the id, not a pointer, because
    // pending_ may move or lose its elements before it runs.
    host_.after(std::max(0.0, due - host_.now()), lifeline_.guard([this, id] { fall_due(id); }));
}

void LocalNotifications::fall_due(int id) {
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [id](const PendingNotification& n) { return n.id == id; });
    if (it == pending_.end()) return;  // cancelled meanwhile
    host_.trace("notification", {{"event", "delivered"}, {"id", id}, {"title", it->content.title}});
    if (it->repeat_seconds) {
        // Counted from the due time, not from now, so a late timer does not shift the rhythm: due
        // at 100 with a repeat of 60 and fired at 103, it is next due at 160.
        it->due_seconds += *it->repeat_seconds;
        arm(id, it->due_seconds);
    } else {
        pending_.erase(it);
    }
    save();
}

void LocalNotifications::cancel_all() {
    host_.trace("notification", {{"call", "cancel_all"}, {"cancelled", pending_.size()}});
    // No timer is called off here; one that still fires finds no entry in fall_due and returns.
    // next_id_ is not reset, so the next send does not reuse an id such a timer holds.
    pending_.clear();
    save();
}

std::vector<PendingNotification> LocalNotifications::pending_titled(std::string_view title) const {
    std::vector<PendingNotification> out;
    for (const auto& n : pending_)
        if (n.content.title == title) out.push_back(n);
    return out;
}

}  // namespace qv::platform
