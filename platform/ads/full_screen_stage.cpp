#include "platform/ads/full_screen_stage.h"

#include "platform/local/script_value.h"
#include "platform/local/settings_reader.h"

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

FullScreenStage::FullScreenStage(ServiceHost& host, const nlohmann::json& settings) : host_(host) {
    SettingsReader read(host, settings, "ads");
    config_.duration_seconds = read.seconds("full_screen.duration_seconds", 5.0);
    config_.auto_close = read.flag("full_screen.auto_close", true);
}

int FullScreenStage::open(FullScreenKind kind, std::function<void(FullScreenEnding)> ended) {
    if (kind_) return 0;
    kind_ = kind;
    ended_ = std::move(ended);
    ticket_ = next_ticket_++;
    played_through_ = false;
    host_.trace("ad", {{"full_screen", full_screen_kind_name(kind)}, {"up", true}});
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

bool FullScreenStage::set(std::string_view name, std::string_view value, std::string& err) {
    if (name == "duration")
        return set_seconds("ads.full_screen.duration", value, config_.duration_seconds, err);
    if (name == "auto_close")
        return set_bool("ads.full_screen.auto_close", value, config_.auto_close, err);
    err = "unknown service setting 'ads.full_screen." + std::string(name) + "'";
    return false;
}

}  // namespace qv::platform
