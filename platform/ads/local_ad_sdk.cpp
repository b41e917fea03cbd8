/*
 * Plays the ad SDK's part on the local machine: calls are traced, the shared network object
 * decides how a load ends, and the host's timer stands in for the latency. A result takes two
 * steps, first the timer that traces it, then a post that hands it to the game. Banner views are
 * registered with the network, which is where click() and views() find them again, while set() is
 * the script's way to change the settings or tap an ad.
 */
#include "platform/ads/local_ad_sdk.h"

#include <algorithm>

#include "platform/ads/local_banner_view.h"
#include "platform/ads/local_interstitial_ad.h"

namespace qv::platform {

namespace {

std::string_view position_name(AdPosition p) {
    switch (p) {
        case AdPosition::Top:
            return "top";
        case AdPosition::Bottom:
            return "bottom";
        case AdPosition::TopLeft:
            return "top_left";
        case AdPosition::TopRight:
            return "top_right";
        case AdPosition::BottomLeft:
            return "bottom_left";
        case AdPosition::BottomRight:
            return "bottom_right";
        case AdPosition::Center:
            return "center";
    }
    return "?";
}

}  // namespace

LocalAdSdk::LocalAdSdk(ServiceHost& host, const SettingsFile& settings, FullScreenStage& stage)
    : host_(host), network_(std::make_shared<LocalAdNetwork>(host, settings, stage)) {}

void LocalAdSdk::initialize(std::function<void(const AdInitStatus&)> done) {
    network_->trace({{"call", "initialize"}});
    host_.after(network_->config().latency_seconds, lifeline_.guard([this, done] {
        network_->trace({{"event", "initialized"}});
        // Posted rather than called here, so the game's completion does not run on the stack of
        // the timer that traced the event.
        if (done) host_.post(lifeline_.guard([done] { done(AdInitStatus{true}); }));
    }));
}

AdSize LocalAdSdk::anchored_adaptive_full_width_size() const {
    const auto& c = network_->config();
    return adaptive_size(c.screen_width, c.screen_height);
}

// The height is a whole-number tenth held to the range: 800 gives 80, 1000 gives 90 and 400 gives
// 50. The width passes through unchanged.
AdSize LocalAdSdk::adaptive_size(int screen_width_dp, int screen_height_dp) {
    // The real SDK picks a height from the screen; a tenth of it, within the usual 50 to 90,
    // gives the window a banner of a believable shape.
    return {screen_width_dp, std::clamp(screen_height_dp / 10, 50, 90)};
}

std::shared_ptr<BannerView> LocalAdSdk::create_banner_view(std::string_view ad_unit_id, AdSize size,
                                                           AdPosition position) {
    // Only an exact 300 x 250 counts as a rectangle; the position plays no part.
    auto slot = size == AdSize::medium_rectangle() ? AdSlot::Rectangle : AdSlot::Banner;
    int id = network_->next_id();
    network_->trace({{"call", "create_banner_view"},
                     {"view", ad_slot_name(slot)},
                     {"view_id", id},
                     {"unit", ad_unit_id},
                     {"width", size.width},
                     {"height", size.height},
                     {"position", position_name(position)}});
    auto view = std::make_shared<LocalBannerView>(network_, id, std::string(ad_unit_id), slot, size,
                                                  position);
    // The network's list holds weak pointers, so registering does not keep the view alive; the
    // caller must hold on to the returned pointer.
    network_->add_view(view);
    return view;
}

void LocalAdSdk::load_interstitial(std::string_view ad_unit_id, const AdRequest&,
                                   InterstitialLoaded done) {
    network_->trace({{"call", "load_interstitial"}, {"unit", ad_unit_id}});
    // Outcome and response are settled when the call is made and copied into the timer, so a fill
    // setting changed during the latency affects later loads, not this one. A response is drawn
    // even for a load that will fail.
    auto error = network_->decide(AdSlot::Interstitial, ad_unit_id);
    auto response = network_->next_response(AdSlot::Interstitial);
    host_.after(network_->config().latency_seconds, lifeline_.guard([this, error, response, done] {
        // Stays null on failure, so the completion gets either an ad or an error, not both. An id
        // is used up only when the load succeeds.
        std::shared_ptr<InterstitialAd> ad;
        if (error) {
            network_->trace({{"event", "load_failed"},
                             {"view", "interstitial"},
                             {"error", error->to_string()}});
        } else {
            int id = network_->next_id();
            ad = std::make_shared<LocalInterstitialAd>(network_, id, response);
            network_->trace({{"event", "loaded"}, {"view", "interstitial"}, {"ad_id", id}});
        }
        // The posted call holds the ad until the completion has run; after that it is up to the
        // game to keep it.
        if (done) host_.post(lifeline_.guard([done, ad, error] { done(ad, error); }));
    }));
}

std::optional<bool> LocalAdSdk::set(std::string_view name, std::string_view value,
                                    std::string& err) {
    // The test is whether the optional holds a value, not whether that value is true: a known name
    // with a refused value returns false with its error and is not offered to the next table.
    if (auto done = LocalAdNetwork::settings_table().set(network_->config(), name, value, err))
        return done;
    if (auto done = network_->stage().set(name, value, err)) return done;
    if (name == "ads.click") return click(value, err);
    return std::nullopt;
}

bool LocalAdSdk::click(std::string_view what, std::string& err) {
    bool clicked = false;
    if (what == "interstitial") {
        auto ad = network_->showing();
        clicked = ad && ad->click();
    } else if (what == "banner" || what == "rectangle") {
        auto slot = what == "banner" ? AdSlot::Banner : AdSlot::Rectangle;
        // The first view of the slot that accepts the tap ends the search, so one click reaches
        // one ad. A view that refuses it, such as a hidden one, lets the next be tried.
        for (auto& view : network_->live_views())
            if (view->state().slot == slot && view->click()) {
                clicked = true;
                break;
            }
    } else {
        err = "ads.click expects banner|rectangle|interstitial, got '" + std::string(what) + "'";
        return false;
    }
    // Reached only for a known word; an unknown one has already returned with its own message.
    if (!clicked) err = "ads.click: no " + std::string(what) + " ad is up to be clicked";
    return clicked;
}

std::vector<AdViewState> LocalAdSdk::views() const {
    std::vector<AdViewState> out;
    for (auto& view : network_->live_views()) out.push_back(view->state());
    return out;
}

// Looks at visibility and not at whether an ad has loaded, so a shown view still waiting for its
// ad counts.
bool LocalAdSdk::view_visible(AdSlot slot) const {
    auto all = views();
    return std::any_of(all.begin(), all.end(),
                       [slot](const AdViewState& v) { return v.slot == slot && v.visible; });
}

}  // namespace qv::platform
