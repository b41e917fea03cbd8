/*
 * Runs a banner view through loading, showing, tapping and destruction, and queues the events for
 * each. visible_ and loaded_ change independently; the impression is recorded when both hold,
 * which either finish_load() or show() can bring about. Timers, queued events and the stage's
 * handler hold the view weakly, so none of them keeps it alive.
 */
#include "platform/ads/local_banner_view.h"

namespace qv::platform {

LocalBannerView::LocalBannerView(std::weak_ptr<LocalAdNetwork> network, int id,
                                 std::string ad_unit_id, AdSlot slot, AdSize size,
                                 AdPosition position)
    : network_(std::move(network)),
      id_(id),
      ad_unit_id_(std::move(ad_unit_id)),
      slot_(slot),
      size_(size),
      position_(position) {}

void LocalBannerView::trace_call(std::string_view call) {
    if (auto net = network_.lock())
        net->trace({{"call", call},
                    {"view", ad_slot_name(slot_)},
                    {"view_id", id_},
                    {"visible", visible_ && !destroyed_}});
}

// handler is a pointer to a member of BannerViewEvents, so one template serves events with
// different arguments. The arguments are copied into the task and stay valid until delivery;
// destruction is checked when the task runs, which drops events already queued.
template <class Member, class... Args>
void LocalBannerView::emit(std::string_view event, nlohmann::json detail, Member handler,
                           Args... args) {
    auto net = network_.lock();
    if (!net) return;
    detail["event"] = event;
    detail["view"] = ad_slot_name(slot_);
    detail["view_id"] = id_;
    net->host().post([self = weak_from_this(), detail = std::move(detail), handler, args...] {
        auto view = self.lock();
        if (!view || view->destroyed_) return;
        auto n = view->network_.lock();
        if (!n) return;
        n->trace(detail);
        if (auto& fn = view->events_.*handler) fn(args...);
    });
}

void LocalBannerView::set_events(BannerViewEvents events) {
    events_ = std::move(events);
}

void LocalBannerView::load(const AdRequest&) {
    auto net = network_.lock();
    if (!net || destroyed_) return;
    trace_call("load");
    // Two loads in a row get 1 and 2; when the first one's timer brings back 1, finish_load()
    // compares it with 2 and drops it.
    int generation = ++load_generation_;
    auto error = net->decide(slot_, ad_unit_id_);
    auto response = net->next_response(slot_);
    net->host().after(net->config().latency_seconds,
                      [self = weak_from_this(), generation, error, response] {
                          if (auto view = self.lock())
                              view->finish_load(generation, error, response);
                      });
}

void LocalBannerView::finish_load(int generation, std::optional<AdError> error,
                                  ResponseInfo response) {
    if (destroyed_ || generation != load_generation_) return;
    // A failure leaves loaded_, response_ and the impression flag alone, so an ad from an earlier
    // load stays up.
    if (error) {
        emit("load_failed", {{"error", error->to_string()}}, &BannerViewEvents::load_failed,
             *error);
        return;
    }
    loaded_ = true;
    response_ = std::move(response);
    // Cleared for each new ad. A hidden view leaves it false, and show() records the impression
    // later.
    impression_recorded_ = false;
    emit("loaded", {}, &BannerViewEvents::loaded);
    if (visible_) record_impression();
}

void LocalBannerView::record_impression() {
    auto net = network_.lock();
    if (!net) return;
    impression_recorded_ = true;
    emit("impression", {}, &BannerViewEvents::impression);
    const auto& paid = net->config().paid;
    emit("paid", {{"value_micros", paid.value_micros}, {"currency_code", paid.currency_code}},
         &BannerViewEvents::paid, paid);
}

void LocalBannerView::show() {
    if (destroyed_) return trace_call("show");
    visible_ = true;
    trace_call("show");
    if (loaded_ && !impression_recorded_) record_impression();
}

void LocalBannerView::hide() {
    if (!destroyed_) visible_ = false;
    trace_call("hide");
}

void LocalBannerView::destroy() {
    if (destroyed_) return;
    // Traced before the flags change, so the line reports the visibility the view had until now.
    trace_call("destroy");
    destroyed_ = true;
    visible_ = false;
    // Ticket 0, or one whose landing page has ended, matches nothing. A page still up goes down
    // without a full_screen_closed event.
    if (auto net = network_.lock()) net->stage().withdraw(landing_ticket_);
}

std::optional<ResponseInfo> LocalBannerView::response_info() const {
    return response_;
}

bool LocalBannerView::click() {
    auto net = network_.lock();
    // The busy test also ensures that open() below gets the stage and returns a real ticket.
    if (!net || destroyed_ || !visible_ || !loaded_ || net->stage().busy()) return false;
    emit("clicked", {}, &BannerViewEvents::clicked);
    landing_ticket_ = net->stage().open(
        FullScreenKind::BannerLanding, [self = weak_from_this()](FullScreenEnding) {
            if (auto view = self.lock())
                view->emit("full_screen_closed", {}, &BannerViewEvents::full_screen_closed);
        });
    emit("full_screen_opened", {}, &BannerViewEvents::full_screen_opened);
    return true;
}

AdViewState LocalBannerView::state() const {
    return {slot_, ad_unit_id_, size_, position_, visible_ && !destroyed_, loaded_};
}

}  // namespace qv::platform
