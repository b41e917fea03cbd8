#include "game/gameplay/delayed_button.h"

#include "engine/ui/ui.h"

namespace qv::game {

void DelayedButton::start() {
    button.with([](Button& b) { b.interactable = false; });
    invoke(delay, [this] { EnableButton(); });
}

void DelayedButton::EnableButton() {
    button.with([](Button& b) { b.interactable = true; });
}

void DelayedButton::bind(Binder<DelayedButton>& b) {
    b.field("button", &DelayedButton::button).field("delay", &DelayedButton::delay);
}
QV_COMPONENT(DelayedButton);

}  // namespace qv::game
