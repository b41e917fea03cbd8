/*
 * Polls the Button on the same object at each update and writes the axis while it is held. Letting
 * go and being disabled share one path back to 0.
 */
#include "engine/ui/hold_axis.h"

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"

namespace qv {

void HoldAxis::update() {
    if (axis.empty()) return;
    const Button* b = object().get_component<Button>();
    const bool held = b && b->enabled() && b->interactable && b->pressed();
    if (held) {
        runtime().input().set_axis(axis, value);
        holding_ = true;
    } else {
        release();
    }
}

void HoldAxis::on_disable() {
    release();
}

void HoldAxis::release() {
    // Zeroes the axis once per hold, so an idle control does not overwrite what others set on it.
    if (!holding_) return;
    holding_ = false;
    runtime().input().set_axis(axis, 0);
}

void HoldAxis::bind(Binder<HoldAxis>& b) {
    b.field("axis", &HoldAxis::axis).field("value", &HoldAxis::value);
    b.validate([](HoldAxis& h) -> std::string {
        return h.axis.empty() ? "HoldAxis needs the name of the axis it holds" : "";
    });
}
QV_COMPONENT(HoldAxis);

}  // namespace qv
