/*
 * Turns each show request into an ad on the stage or a refusal, and either way into a single
 * posted completion. The public queries funnel into available() and the public show calls into
 * show(), which checks availability, then the stage's cap, then opens the ad. Until the timer
 * started by initialize() fires, available() is false, so an earlier show completes with false.
 */
#include "platform/mediation/local_mediation.h"

#include <memory>

#include "platform/local/choice.h"

namespace qv::platform {

namespace {

using Kind = LocalMediation::Kind;

// Indexed by the number of the Kind, so the order must match the enum. The names also build
// setting names and traced calls: RewardedVideo is 1, giving
// "mediation.rewarded_video.availability" and "is_rewarded_video_available".
constexpr std::array<std::string_view, 3> kKindNames{"app_open", "rewarded_video",
                                                     "rewarded_interstitial"};

constexpr ChoiceTable<bool, 2> kReadyWords{{{"ready", true}, {"unready", false}}};
constexpr ChoiceTable<bool, 2> kResultWords{{{"watched", true}, {"closed", false}}};
constexpr ChoiceTable<bool, 2> kNetworkWords{{{"steady", false}, {"flaky", true}}};

std::string_view name_of(Kind kind) {
    return kKindNames[static_cast<int>(kind)];
}

FullScreenKind full_screen_of(Kind kind) {
    switch (kind) {
        case Kind::AppOpen:
            return FullScreenKind::AppOpen;
        case Kind::RewardedVideo:
            return FullScreenKind::RewardedVideo;
        case Kind::RewardedInterstitial:
            return FullScreenKind::RewardedInterstitial;
    }
    return FullScreenKind::AppOpen;
}

// How late the flaky network repeats the end of an ad.
constexpr double kFlakyRepeatSeconds = 1.0;

}  // namespace

const SettingsTable<LocalMediation::Config>& LocalMediation::settings_table() {
    using C = Config;
    static const SettingsTable<C> table = [] {
        std::vector<SettingsTable<C>::Entry> entries{
            setting::seconds<C>("mediation.latency_seconds", &C::latency_seconds, 0.5)
                .alias("mediation.latency")
                .noted("initialisation time"),
            setting::choice<C>("mediation.network", kNetworkWords, &C::flaky, false)
                .noted("a flaky network reports the end of an ad twice, once late"),
        };
        for (int k = 0; k < 3; ++k) {
            auto name = "mediation." + std::string(kKindNames[k]);
            // The accessor captures k by value because it lives on in the table after the loop has
            // ended.
            entries.push_back(setting::choice<C>(
                                  name + ".availability", kReadyWords,
                                  [k](C& c) -> bool& { return c.ready[k]; }, true)
                                  .alias(name));
            if (k != static_cast<int>(Kind::AppOpen))
                entries.push_back(setting::choice<C>(
                                      name + ".result", kResultWords,
                                      [k](C& c) -> bool& { return c.watched[k]; }, true)
                                      .noted("whether an ad that plays through earns the reward"));
        }
        return SettingsTable<C>(std::move(entries));
    }();
    return table;
}

LocalMediation::LocalMediation(ServiceHost& host, const SettingsFile& settings,
                               FullScreenStage& stage)
    : host_(host), stage_(stage), config_(settings_table().read(settings, &host)) {}

void LocalMediation::trace(nlohmann::json fields) const {
    fields["sdk"] = "mediation";
    host_.trace("ad", std::move(fields));
}

void LocalMediation::initialize(std::function<void()> done) {
    trace({{"call", "initialize"}});
    host_.after(config_.latency_seconds, lifeline_.guard([this, done] {
        initialized_ = true;
        trace({{"event", "initialized"}});
        // Posted after the flag is set, so `done` already finds initialized() true and runs in a
        // later frame than the timer.
        if (done) host_.post(lifeline_.guard(done));
    }));
}

bool LocalMediation::available(Kind kind, bool asked) const {
    const auto k = static_cast<std::size_t>(kind);
    bool answer = initialized_ && config_.ready[k] && host_.network_reachable();
    // An empty optional differs from both answers, so the first ask is traced even when it is
    // false: the answers false, false, true leave two lines. show() passes `asked` as false and so
    // leaves this record alone.
    if (asked && traced_answer_[k] != answer) {
        traced_answer_[k] = answer;
        trace({{"call", "is_" + std::string(name_of(kind)) + "_available"}, {"result", answer}});
    }
    return answer;
}

bool LocalMediation::is_app_open_available() const {
    return available(Kind::AppOpen, true);
}
bool LocalMediation::is_rewarded_video_available() const {
    return available(Kind::RewardedVideo, true);
}
bool LocalMediation::is_rewarded_interstitial_available() const {
    return available(Kind::RewardedInterstitial, true);
}

void LocalMediation::show_app_open(std::function<void()> closed) {
    // `closed` takes no result, so it runs alike after an ad that ended and for one that was never
    // shown.
    show(Kind::AppOpen, [closed](bool) {
        if (closed) closed();
    });
}

void LocalMediation::show_rewarded_video(RewardedCompletion completion) {
    show(Kind::RewardedVideo, std::move(completion));
}

void LocalMediation::show_rewarded_interstitial(RewardedCompletion completion) {
    show(Kind::RewardedInterstitial, std::move(completion));
}

void LocalMediation::show(Kind kind, std::function<void(bool)> finished) {
    trace({{"call", "show_" + std::string(name_of(kind))}});
    struct Pending {
        std::function<void(bool)> finished;
        bool delivered = false;
    };
    // `deliver` is copied into `ended` and into the late timer, so the copies must share one flag
    // and one completion.
    auto pending = std::make_shared<Pending>(Pending{std::move(finished)});
    // Every report of the end of the ad comes through here; only the first reaches the game.
    auto deliver = [this, pending, kind](bool watched) {
        if (pending->delivered) return;
        // Set before posting, so a second report in the same frame is dropped although the
        // completion has not run yet.
        pending->delivered = true;
        host_.post(lifeline_.guard([this, pending, kind, watched] {
            trace({{"event", "completed"}, {"ad", name_of(kind)}, {"watched", watched}});
            auto fn = std::move(pending->finished);
            if (fn) fn(watched);
        }));
    };
    // Checked again here because the network or a script's `set` may have changed the answer since
    // the game asked.
    if (!available(kind, false)) {
        trace({{"event", "not_shown"}, {"ad", name_of(kind)}, {"reason", "unavailable"}});
        return deliver(false);
    }
    auto ended = [this, kind, deliver](FullScreenEnding ending) {
        bool watched =
            ending == FullScreenEnding::PlayedThrough && config_.watched[static_cast<int>(kind)];
        deliver(watched);
        // These extra reports contradict or repeat the first, and deliver() drops them. For an ad
        // closed early it gets false, then true, then true again a second later, and the game sees
        // only the false.
        if (config_.flaky) {
            deliver(!watched);
            host_.after(kFlakyRepeatSeconds, lifeline_.guard([deliver] { deliver(true); }));
        }
    };
    // Asked before open() so that a capped ad never goes up and the trace can name the cap as the
    // reason.
    if (stage_.capped(full_screen_of(kind))) {
        trace({{"event", "not_shown"}, {"ad", name_of(kind)}, {"reason", "frequency_cap"}});
        return deliver(false);
    }
    // Zero is taken as an ad that did not go up, so false is delivered here.
    if (stage_.open(full_screen_of(kind), ended) == 0) {
        trace({{"event", "not_shown"}, {"ad", name_of(kind)}, {"reason", "full_screen_busy"}});
        deliver(false);
    }
}

void LocalMediation::hide_banner() {
    trace({{"call", "hide_banner"}});
    banner_visible_ = false;
}

}  // namespace qv::platform
