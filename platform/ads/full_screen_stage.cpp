/*
 * Keeps one slot for a full-screen ad. open() fills it and starts a timer; the slot empties when
 * that timer ends an auto-closing ad, on close(), or on withdraw(), which skips the callback. A
 * set kind_ marks the slot as taken, and the ticket tells the present ad from earlier ones. The
 * cap is answered by capped() alone: open() checks only that the slot is free.
 */
#include "platform/ads/full_screen_stage.h"

#include "platform/local/json_file.h"

namespace qv::platform {

std::string_view full_screen_kind_name(FullScreenKind kind) {
    switch (kind) {
        case FullScreenKind::Interstitial:
            return "interstitial";
        case FullScreenKind::BannerLanding:
            return "banner_landing";
        case FullScreenKind::AppOpen:
            return "app_open";
        case FullScreenKind::RewardedVideo:
            return "rewarded_video";
        case FullScreenKind::RewardedInterstitial:
            return "rewarded_interstitial";
    }
    return "?";
}

bool full_screen_unasked(FullScreenKind kind) {
    return kind == FullScreenKind::Interstitial || kind == FullScreenKind::AppOpen;
}

const SettingsTable<FullScreenStage::Config>& FullScreenStage::settings_table() {
    using C = Config;
    static const SettingsTable<C> table({
        setting::seconds<C>("ads.full_screen.duration_seconds", &C::duration_seconds, 5.0)
            .alias("ads.full_screen.duration")
            .noted("how long a full-screen ad plays"),
        setting::flag<C>("ads.full_screen.auto_close", &C::auto_close, true)
            .noted("whether a played ad closes itself (the window's close button otherwise)"),
        setting::seconds<C>("ads.full_screen.cap_seconds", &C::cap_seconds, 0.0)
            .noted("the least time between two unasked full-screen ads (interstitial, app-open); "
                   "0: no cap"),
    });
    return table;
}

FullScreenStage::FullScreenStage(ServiceHost& host, const SettingsFile& settings)
    : host_(host), config_(settings_table().read(settings, &host)) {
    // The network has not met this device before: its first unasked ad waits a whole cap.
    JsonFile seen(host_, std::string(kFileName));
    // Only whether the file loads matters; the time in it is not read back here. On later runs
    // last_unasked_ starts empty, so nothing is capped until an unasked ad has gone up.
    if (!seen.load()) {
        last_unasked_ = host_.now();
        seen.save({{"first_run_at", host_.now()}});
    }
}

bool FullScreenStage::capped(FullScreenKind kind) const {
    // With a cap of 30 and the last unasked ad up at 100, this is true at 129 and false from 130
    // on.
    return full_screen_unasked(kind) && config_.cap_seconds > 0 && last_unasked_ &&
           host_.now() - *last_unasked_ < config_.cap_seconds;
}

int FullScreenStage::open(FullScreenKind kind, std::function<void(FullScreenEnding)> ended) {
    if (kind_) return 0;
    if (full_screen_unasked(kind)) last_unasked_ = host_.now();
    kind_ = kind;
    ended_ = std::move(ended);
    ticket_ = next_ticket_++;
    played_through_ = false;
    host_.trace("ad", {{"full_screen", full_screen_kind_name(kind)}, {"up", true}});
    // The timer is not cancelled when an ad ends early, so it checks its ticket: if ad 1 closes
    // after 2 seconds and ad 2 opens, ad 1's timer finds ticket 2 and leaves the new ad alone.
    host_.after(config_.duration_seconds, lifeline_.guard([this, ticket = ticket_] {
        if (ticket != ticket_ || !kind_) return;
        played_through_ = true;
        if (config_.auto_close) end(FullScreenEnding::PlayedThrough);
    }));
    return ticket_;
}

bool FullScreenStage::close() {
    if (!kind_) return false;
    end(played_through_ ? FullScreenEnding::PlayedThrough : FullScreenEnding::ClosedEarly);
    return true;
}

void FullScreenStage::withdraw(int ticket) {
    if (!kind_ || ticket != ticket_) return;
    host_.trace("ad", {{"full_screen", full_screen_kind_name(*kind_)}, {"up", false}});
    kind_.reset();
    ended_ = nullptr;
}

void FullScreenStage::end(FullScreenEnding ending) {
    // The callback is moved out and the slot emptied before it runs, so it can open the next ad at
    // once. The trace needs kind_ and so comes before the reset.
    auto ended = std::move(ended_);
    host_.trace("ad", {{"full_screen", full_screen_kind_name(*kind_)},
                       {"up", false},
                       {"played_through", ending == FullScreenEnding::PlayedThrough}});
    kind_.reset();
    ended_ = nullptr;
    if (ended) ended(ending);
}

std::optional<FullScreenKind> FullScreenStage::current() const {
    return kind_;
}

}  // namespace qv::platform
