/*
 * Switches a text on or off by the input state, decided on enabling and again at each update.
 */
#include "game/gameplay/keyboard_hint.h"

#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"

namespace qv::game {

void KeyboardHint::on_enable() {
    Refresh();
}

void KeyboardHint::update() {
    Refresh();
}

void KeyboardHint::Refresh() {
    const Input& in = runtime().input();
    const bool keys = in.has_keyboard() && !in.touch_seen();
    hintText.with([keys](Text& t) {
        // Written only on a change, so a steady state leaves the text alone.
        if (t.enabled() != keys) t.set_enabled(keys);
    });
}

void KeyboardHint::bind(Binder<KeyboardHint>& b) {
    b.field("hintText", &KeyboardHint::hintText);
}
QV_COMPONENT(KeyboardHint);

}  // namespace qv::game
