/*
 * Keeps the view number, a fading shake and a speed-dependent field of view as plain values to be
 * read; nothing here moves a camera itself.
 */
#include "game/vehicle/chase_view.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/prefs/preferences.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"

namespace qv::game {

void ChaseView::start() {
    if (!prefKey.empty()) view = runtime().prefs().get_int(prefKey, view);
    // The stored or authored number may lie outside the views there are.
    view = std::clamp(view, 0, kViews - 1);
}

void ChaseView::update() {
    // Exponential decay fades alike at any frame rate: at 3 per second a full shake is down to
    // about 0.05 after one second. A negative shakeDecay counts as 0, so a shake never grows.
    shake_ *= std::exp(-std::max(0.f, shakeDecay) * runtime().clock().delta_time());
    if (shake_ < 0.01f) shake_ = 0;
}

void ChaseView::NextView() {
    // Clamped first, as view is a public field; the last view, 2, wraps to 0.
    view = (std::clamp(view, 0, kViews - 1) + 1) % kViews;
    if (!prefKey.empty()) {
        runtime().prefs().set_int(prefKey, view);
        runtime().prefs().flush();
    }
    runtime().trace("camera_view", {{"view", view}});
}

void ChaseView::Shake(float strength) {
    shake_ = std::max(shake_, std::clamp(strength, 0.f, 1.f));
}

float ChaseView::field_of_view(float speed_kmh) const {
    // Reversing widens the view too, and a topSpeedKmh of 0 or less gives no widening instead of a
    // bad division. With the defaults, 75 km/h gives 60 + 8 * 0.5 = 64 degrees.
    const float k = topSpeedKmh > 0 ? std::clamp(std::fabs(speed_kmh) / topSpeedKmh, 0.f, 1.f) : 0;
    return fieldOfView + widening * k;
}

void ChaseView::bind(Binder<ChaseView>& b) {
    b.field("view", &ChaseView::view)
        .field("prefKey", &ChaseView::prefKey)
        .field("fieldOfView", &ChaseView::fieldOfView)
        .field("widening", &ChaseView::widening)
        .field("topSpeedKmh", &ChaseView::topSpeedKmh)
        .field("shakeDecay", &ChaseView::shakeDecay)
        .field("shakeMetres", &ChaseView::shakeMetres)
        .op("NextView", &ChaseView::NextView);
}
QV_COMPONENT(ChaseView);

}  // namespace qv::game
