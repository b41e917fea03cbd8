/*
 * Turns the sideways slide of a finger on a held button into an axis value from -1 to 1. The first
 * held update records where the touches start, later ones measure from there, and release() resets
 * everything once the button is missing, disabled or no longer pressed.
 */
#include "engine/ui/drag_axis.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"

namespace qv {

void DragAxis::update() {
    const Button* b = object().get_component<Button>();
    if (!b || !b->enabled() || !b->interactable || !b->pressed()) return release();
    Input& in = runtime().input();
    if (!holding_) {
        // Which finger holds the wheel is not known here: of the fingers down as it was taken,
        // the one that slides furthest steers.
        down_at_.clear();
        for (const Touch& t : in.touches()) down_at_[t.finger_id] = t.position;
        holding_ = true;
    }
    float dx = 0;
    for (const Touch& t : in.touches())
        if (auto it = down_at_.find(t.finger_id); it != down_at_.end()) {
            const float d = t.position.x - it->second.x;
            if (std::fabs(d) > std::fabs(dx)) dx = d;
        }
    // At least 1 pixel, so a zero range cannot divide by zero. With range 70, gain 1 and 2 pixels
    // per dp it is 140, and a slide of 35 pixels left gives -0.25.
    const float full = std::max(1.f, range * in.pixels_per_dp());
    value_ = std::clamp(dx / full * gain, -1.f, 1.f);
    if (!axis.empty()) in.set_axis(axis, value_);
}

void DragAxis::on_disable() {
    release();
}

void DragAxis::release() {
    // Writes the 0 once per hold, so an idle wheel does not overwrite the axis on every update.
    if (!holding_) return;
    holding_ = false;
    value_ = 0;
    down_at_.clear();
    if (!axis.empty()) runtime().input().set_axis(axis, 0);
}

void DragAxis::bind(Binder<DragAxis>& b) {
    b.field("axis", &DragAxis::axis).field("range", &DragAxis::range).field("gain", &DragAxis::gain);
}
QV_COMPONENT(DragAxis);

}  // namespace qv
