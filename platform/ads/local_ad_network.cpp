#include "platform/ads/local_ad_network.h"

#include <algorithm>

#include "platform/ads/local_banner_view.h"
#include "platform/local/settings_reader.h"

namespace qv::platform {

namespace {

// Ad unit ids have the form "<publisher>/<slot>"; anything else is refused the way the real
// network refuses a mistyped id.
bool well_formed_unit(std::string_view id) {
    auto slash = id.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == id.size()) return false;
    if (id.find('/', slash + 1) != std::string_view::npos) return false;
    return std::none_of(id.begin(), id.end(),
                        [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

}  // namespace

std::string_view ad_slot_name(AdSlot slot) {
    switch (slot) {
        case AdSlot::Banner:
            return "banner";
        case AdSlot::Rectangle:
            return "rectangle";
        case AdSlot::Interstitial:
            return "interstitial";
    }
    return "?";
}

LocalAdNetwork::LocalAdNetwork(ServiceHost& host, const nlohmann::json& settings,
                               FullScreenStage& stage)
    : host_(host), stage_(stage) {
    SettingsReader read(host, settings, "ads");
    config_.latency_seconds = read.seconds("latency_seconds", config_.latency_seconds);
    config_.fill_rate = read.fraction("fill_rate", config_.fill_rate);
    for (auto slot : {AdSlot::Banner, AdSlot::Rectangle, AdSlot::Interstitial}) {
        auto key = "fill." + std::string(ad_slot_name(slot));
        config_.fill[static_cast<int>(slot)] = read.choice(kAdFillWords, key, AdFill::Ok);
    }
    config_.interstitial_show_fails = read.flag("interstitial_show_fails", false);
    config_.paid.value_micros = read.big_integer("paid.value_micros", config_.paid.value_micros);
    config_.paid.currency_code = read.text("paid.currency_code", config_.paid.currency_code);
    config_.screen_width = read.integer("screen.width_dp", config_.screen_width, 1, 100000);
    config_.screen_height = read.integer("screen.height_dp", config_.screen_height, 1, 100000);
    config_.seed = static_cast<unsigned>(read.integer("seed", 1, 0, 1 << 30));
    rng_.seed(config_.seed);
}

std::optional<AdError> LocalAdNetwork::decide(AdSlot slot, std::string_view ad_unit_id) {
    if (!well_formed_unit(ad_unit_id))
        return AdError{AdErrorCode::InvalidRequest, "Invalid request: malformed ad unit id."};
    switch (config_.fill[static_cast<int>(slot)]) {
        case AdFill::NoFill:
            return AdError{AdErrorCode::NoFill, "No fill."};
        case AdFill::Fail:
            return AdError{AdErrorCode::InternalError, "Internal error."};
        case AdFill::NoNetwork:
            return AdError{AdErrorCode::NetworkError, "Network error."};
        case AdFill::InvalidUnit:
            return AdError{AdErrorCode::InvalidRequest, "Invalid request: unknown ad unit id."};
        case AdFill::Ok:
            break;
    }
    if (!host_.network_reachable()) return AdError{AdErrorCode::NetworkError, "Network error."};
    if (config_.fill_rate < 1.0) {
        std::uniform_real_distribution<double> draw(0.0, 1.0);
        if (draw(rng_) >= config_.fill_rate) return AdError{AdErrorCode::NoFill, "No fill."};
    }
    return std::nullopt;
}

ResponseInfo LocalAdNetwork::next_response(AdSlot slot) {
    return {"local-" + std::string(ad_slot_name(slot)) + "-" + std::to_string(next_id()),
            "LocalAdNetwork"};
}

void LocalAdNetwork::trace(nlohmann::json fields) {
    fields["sdk"] = "ads";
    host_.trace("ad", std::move(fields));
}

void LocalAdNetwork::add_view(const std::shared_ptr<LocalBannerView>& view) {
    std::erase_if(views_, [](const auto& w) { return w.expired(); });
    views_.push_back(view);
}

std::vector<std::shared_ptr<LocalBannerView>> LocalAdNetwork::live_views() {
    std::vector<std::shared_ptr<LocalBannerView>> out;
    for (const auto& w : views_)
        if (auto v = w.lock(); v && v->live()) out.push_back(std::move(v));
    return out;
}

}  // namespace qv::platform
