/*
 * Takes one loaded interstitial through a single showing. show() runs a chain of checks, opens the
 * network's stage and reports each step through emit(), which posts the trace line and the handler
 * call to the host. The flags carry the state: shown_ is set once and stays set, up_ lasts while
 * the ad holds the stage, and destroyed_ silences events. The network is held weakly, so each
 * method copes with its being gone.
 */
#include "platform/ads/local_interstitial_ad.h"

namespace qv::platform {

LocalInterstitialAd::LocalInterstitialAd(std::weak_ptr<LocalAdNetwork> network, int id,
                                         ResponseInfo response)
    : network_(std::move(network)), id_(id), response_(std::move(response)) {}

// `handler` is a pointer to a member of InterstitialAdEvents, resolved when the posted task runs,
// so handlers replaced in the meantime are the ones called. An unset handler still leaves the
// trace line.
template <class Member, class... Args>
void LocalInterstitialAd::emit(std::string_view event, nlohmann::json detail, Member handler,
                               Args... args) {
    auto net = network_.lock();
    if (!net) return;
    detail["event"] = event;
    detail["view"] = "interstitial";
    detail["ad_id"] = id_;
    net->host().post([self = weak_from_this(), detail = std::move(detail), handler, args...] {
        auto ad = self.lock();
        // An event posted before destroy() but run after it is dropped, trace line included.
        if (!ad || ad->destroyed_) return;
        auto n = ad->network_.lock();
        if (!n) return;
        n->trace(detail);
        if (auto& fn = ad->events_.*handler) fn(args...);
    });
}

void LocalInterstitialAd::set_events(InterstitialAdEvents events) {
    events_ = std::move(events);
}

bool LocalInterstitialAd::can_show() const {
    // With the network gone, the flags alone decide. A true answer is no promise: show() also
    // refuses when the stage is busy or a failure is configured.
    bool answer = !destroyed_ && !shown_;
    auto net = network_.lock();
    if (!net) return answer;
    nlohmann::json line{{"call", "can_show"}, {"view", "interstitial"}, {"ad_id", id_}};
    // The network holds a capped ad back; it stays loaded for a later break.
    if (answer && net->stage().capped(FullScreenKind::Interstitial)) {
        answer = false;
        line["reason"] = "frequency_cap";
    }
    line["result"] = answer;
    net->trace(std::move(line));
    return answer;
}

void LocalInterstitialAd::show() {
    auto net = network_.lock();
    if (!net) return;
    net->trace({{"call", "show"}, {"view", "interstitial"}, {"ad_id", id_}});
    // A destroyed ad gets its call traced but no failure event, since emit() would drop it anyway.
    if (destroyed_) return;
    if (shown_) return fail_to_show({AdErrorCode::InternalError, "The ad has already been shown."});
    if (net->stage().busy())
        return fail_to_show({AdErrorCode::InternalError, "Another full screen ad is showing."});
    if (net->stage().capped(FullScreenKind::Interstitial))
        return fail_to_show({AdErrorCode::InternalError, "Frequency cap reached."});
    if (net->config().interstitial_show_fails)
        return fail_to_show({AdErrorCode::InternalError, "Internal error."});
    // Set only after every refusal has returned, so an ad turned away by a busy stage or the cap
    // can be shown later.
    shown_ = true;
    up_ = true;
    ticket_ = net->stage().open(
        FullScreenKind::Interstitial, [self = weak_from_this()](FullScreenEnding) {
            auto ad = self.lock();
            if (!ad) return;
            ad->up_ = false;
            ad->emit("full_screen_closed", {}, &InterstitialAdEvents::full_screen_closed);
        });
    net->set_showing(weak_from_this());
    emit("full_screen_opened", {}, &InterstitialAdEvents::full_screen_opened);
    emit("impression", {}, &InterstitialAdEvents::impression);
    const auto& paid = net->config().paid;
    emit("paid", {{"value_micros", paid.value_micros}, {"currency_code", paid.currency_code}},
         &InterstitialAdEvents::paid, paid);
}

void LocalInterstitialAd::fail_to_show(AdError error) {
    emit("full_screen_failed", {{"error", error.to_string()}},
         &InterstitialAdEvents::full_screen_failed, error);
}

void LocalInterstitialAd::destroy() {
    if (destroyed_) return;
    auto net = network_.lock();
    if (net) {
        net->trace({{"call", "destroy"}, {"view", "interstitial"}, {"ad_id", id_}});
        // The ticket stands for an open showing only while up_ is true, so this must come before
        // up_ is cleared.
        if (up_) net->stage().withdraw(ticket_);
    }
    destroyed_ = true;
    up_ = false;
}

std::optional<ResponseInfo> LocalInterstitialAd::response_info() const {
    return response_;
}

bool LocalInterstitialAd::click() {
    if (!up_ || destroyed_) return false;
    emit("clicked", {}, &InterstitialAdEvents::clicked);
    return true;
}

}  // namespace qv::platform
