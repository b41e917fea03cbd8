/*
 * Holds what banner views and interstitials share: the settings, the seeded generator, the id
 * counter and the list of views. A load asks decide() for its outcome and next_response() for its
 * identity when it starts, and the caller waits out the latency. config() hands out the live
 * settings, so a script's change affects later decisions and not those already taken.
 */
#include "platform/ads/local_ad_network.h"

#include <algorithm>
#include <limits>

#include "platform/ads/local_banner_view.h"

namespace qv::platform {

namespace {

// Ad unit ids have the form "<publisher>/<slot>"; anything else is refused the way the real
// network refuses a mistyped id.
bool well_formed_unit(std::string_view id) {
    // Exactly one slash with text on both sides, and no space, tab or line break: "pub/slot"
    // passes, while "/slot", "pub/", "a/b/c" and "a b/c" do not.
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

const SettingsTable<LocalAdNetwork::Config>& LocalAdNetwork::settings_table() {
    using C = Config;
    // AdSlot::Banner gives "ads.fill.banner" with the alias "ads.banner.fill". The slot is
    // captured by value because the accessor outlives this call, and its number indexes
    // Config::fill, so a new slot needs a larger array.
    auto fill = [](AdSlot slot) {
        auto name = std::string(ad_slot_name(slot));
        return setting::choice<C>(
                   "ads.fill." + name, kAdFillWords,
                   [slot](C& c) -> AdFill& { return c.fill[static_cast<int>(slot)]; }, AdFill::Ok)
            .alias("ads." + name + ".fill")
            .noted("how loads started from now end");
    };
    static const SettingsTable<C> table({
        setting::seconds<C>("ads.latency_seconds", &C::latency_seconds, 1.0)
            .alias("ads.latency")
            .noted("how long a load takes"),
        setting::fraction<C>("ads.fill_rate", &C::fill_rate, 1.0)
            .noted("below 1, loads draw no-fills from the seeded generator"),
        setting::integer<C>("ads.seed", &C::seed, 1, 0, 1 << 30).at_start(),
        fill(AdSlot::Banner),
        fill(AdSlot::Rectangle),
        fill(AdSlot::Interstitial),
        setting::flag<C>("ads.interstitial_show_fails", &C::interstitial_show_fails, false)
            .alias("ads.interstitial.show", {{"ok", false}, {"fail", true}})
            .noted("whether showing an interstitial fails"),
        setting::integer<C>(
            "ads.paid.value_micros", [](C& c) -> std::int64_t& { return c.paid.value_micros; },
            1500, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max())
            .noted("what each paid event reports"),
        setting::text<C>(
            "ads.paid.currency_code", [](C& c) -> std::string& { return c.paid.currency_code; },
            "USD"),
        setting::integer<C>("ads.screen.width_dp", &C::screen_width, 732, 1, 100000)
            .at_start()
            .noted("the screen the banner size is taken from; the window lays out ads by it"),
        setting::integer<C>("ads.screen.height_dp", &C::screen_height, 412, 1, 100000).at_start(),
    });
    return table;
}

LocalAdNetwork::LocalAdNetwork(ServiceHost& host, const SettingsFile& settings,
                               FullScreenStage& stage)
    : host_(host), stage_(stage), config_(settings_table().read(settings, &host)) {
    // Seeded once, so the same seed and the same order of draws give the same no-fills.
    rng_.seed(config_.seed);
}

std::optional<AdError> LocalAdNetwork::decide(AdSlot slot, std::string_view ad_unit_id) {
    // The order sets which cause wins: a malformed id is refused whatever the fill setting says, a
    // forced failure comes before the reachability check, and the random draw is last.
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
    // At a rate of 1 nothing is drawn and the generator does not advance. Draws lie in [0, 1): at
    // 0.3, a draw of 0.25 fills and one of 0.3 does not.
    if (config_.fill_rate < 1.0) {
        std::uniform_real_distribution<double> draw(0.0, 1.0);
        if (draw(rng_) >= config_.fill_rate) return AdError{AdErrorCode::NoFill, "No fill."};
    }
    return std::nullopt;
}

ResponseInfo LocalAdNetwork::next_response(AdSlot slot) {
    // The number comes from the counter that also numbers views and interstitials, so the numbers
    // within one slot can have gaps.
    return {"local-" + std::string(ad_slot_name(slot)) + "-" + std::to_string(next_id()),
            "LocalAdNetwork"};
}

void LocalAdNetwork::trace(nlohmann::json fields) {
    fields["sdk"] = "ads";
    host_.trace("ad", std::move(fields));
}

void LocalAdNetwork::add_view(const std::shared_ptr<LocalBannerView>& view) {
    // Pruning on each addition keeps pointers to freed views from piling up.
    std::erase_if(views_, [](const auto& w) { return w.expired(); });
    views_.push_back(view);
}

std::vector<std::shared_ptr<LocalBannerView>> LocalAdNetwork::live_views() {
    std::vector<std::shared_ptr<LocalBannerView>> out;
    // A destroyed view that the game still holds can be locked, hence the extra live() test. The
    // returned pointers keep the views alive while the caller walks the list.
    for (const auto& w : views_)
        if (auto v = w.lock(); v && v->live()) out.push_back(std::move(v));
    return out;
}

}  // namespace qv::platform
