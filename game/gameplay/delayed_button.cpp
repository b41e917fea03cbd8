/*
 * Keeps a button from being tapped until delay seconds after start, picking the timer by whether
 * game time is running at that moment.
 */
#include "game/gameplay/delayed_button.h"

#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"

namespace qv::game {

void DelayedButton::start() {
    button.with([](Button& b) { b.interactable = false; });
    // At a time scale of 0, as after CountDown's time-out, a timer on game time would not advance.
    if (runtime().time_scale() > 0) {
        invoke(delay, [this] { EnableButton(); });
        return;
    }
    // A real-time timer outlives nothing: the handle reads empty once this component is gone.
    Ref<DelayedButton> self(std::static_pointer_cast<DelayedButton>(shared_from_this()));
    runtime().after_unscaled(delay, [self] { self.with([](DelayedButton& d) { d.EnableButton(); }); });
}

void DelayedButton::EnableButton() {
    button.with([](Button& b) { b.interactable = true; });
}

void DelayedButton::bind(Binder<DelayedButton>& b) {
    b.field("button", &DelayedButton::button).field("delay", &DelayedButton::delay);
}
QV_COMPONENT(DelayedButton);

}  // namespace qv::game
