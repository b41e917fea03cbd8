#include "platform/mediation/local_mediation.h"

#include <memory>

#include "platform/local/choice.h"
#include "platform/local/script_value.h"
#include "platform/local/settings_reader.h"

namespace qv::platform {

namespace {

using Kind = LocalMediation::Kind;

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

LocalMediation::LocalMediation(ServiceHost& host, const nlohmann::json& settings,
                               FullScreenStage& stage)
    : host_(host), stage_(stage) {
    SettingsReader read(host, settings, "mediation");
    config_.latency_seconds = read.seconds("latency_seconds", config_.latency_seconds);
    for (int k = 0; k < 3; ++k) {
        auto name = std::string(kKindNames[k]);
        config_.ready[k] = read.choice(kReadyWords, name + ".availability", true);
        if (k != static_cast<int>(Kind::AppOpen))
            config_.watched[k] = read.choice(kResultWords, name + ".result", true);
    }
    config_.flaky = read.choice(kNetworkWords, "network", false);
}

void LocalMediation::trace(nlohmann::json fields) const {
    fields["sdk"] = "mediation";
    host_.trace("ad", std::move(fields));
}

void LocalMediation::initialize(std::function<void()> done) {
    trace({{"call", "initialize"}});
    host_.after(config_.latency_seconds, lifeline_.guard([this, done] {
        initialized_ = true;
        trace({{"event", "initialized"}});
        if (done) host_.post(lifeline_.guard(done));
    }));
}

bool LocalMediation::available(Kind kind, bool asked) const {
    const auto k = static_cast<std::size_t>(kind);
    bool answer = initialized_ && config_.ready[k] && host_.network_reachable();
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
    auto pending = std::make_shared<Pending>(Pending{std::move(finished)});
    // Every report of the end of the ad comes through here; only the first reaches the game.
    auto deliver = [this, pending, kind](bool watched) {
        if (pending->delivered) return;
        pending->delivered = true;
        host_.post(lifeline_.guard([this, pending, kind, watched] {
            trace({{"event", "completed"}, {"ad", name_of(kind)}, {"watched", watched}});
            auto fn = std::move(pending->finished);
            if (fn) fn(watched);
        }));
    };
    if (!available(kind, false)) {
        trace({{"event", "not_shown"}, {"ad", name_of(kind)}, {"reason", "unavailable"}});
        return deliver(false);
    }
    auto ended = [this, kind, deliver](FullScreenEnding ending) {
        bool watched =
            ending == FullScreenEnding::PlayedThrough && config_.watched[static_cast<int>(kind)];
        deliver(watched);
        if (config_.flaky) {
            deliver(!watched);
            host_.after(kFlakyRepeatSeconds, lifeline_.guard([deliver] { deliver(true); }));
        }
    };
    if (stage_.open(full_screen_of(kind), ended) == 0) {
        trace({{"event", "not_shown"}, {"ad", name_of(kind)}, {"reason", "full_screen_busy"}});
        deliver(false);
    }
}

void LocalMediation::hide_banner() {
    trace({{"call", "hide_banner"}});
    banner_visible_ = false;
}

bool LocalMediation::set(std::string_view name, std::string_view value, std::string& err) {
    std::string full = "mediation." + std::string(name);
    for (int k = 0; k < 3; ++k) {
        if (name == kKindNames[k])
            return set_choice(kReadyWords, full, value, config_.ready[k], err);
        if (k != static_cast<int>(Kind::AppOpen) && name == std::string(kKindNames[k]) + ".result")
            return set_choice(kResultWords, full, value, config_.watched[k], err);
    }
    if (name == "network") return set_choice(kNetworkWords, full, value, config_.flaky, err);
    if (name == "latency") return set_seconds(full, value, config_.latency_seconds, err);
    err = "unknown service setting '" + full + "'";
    return false;
}

}  // namespace qv::platform
