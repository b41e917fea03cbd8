/*
 * Shows a key hint and fades it out by lowering the text's alpha. Refresh alone switches the text
 * on or off; update calls it first, then advances the timers only while the text is enabled.
 */
#include "game/gameplay/keyboard_hint.h"

#include <algorithm>

#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"

namespace qv::game {

void KeyboardHint::on_enable() {
    Refresh();
}

void KeyboardHint::update() {
    Refresh();
    Text* t = hintText.get();
    if (!t || !t->enabled()) return;
    const Input& in = runtime().input();
    const float dt = runtime().clock().delta_time();
    shown_ += dt;
    const bool drove = in.axis("Vertical") != 0 || in.axis("Horizontal") != 0;
    // A negative fading_ means the fade has not begun, so it starts only once.
    if (fading_ < 0 && (drove || shown_ >= showSeconds)) fading_ = 0;
    if (fading_ < 0) return;
    fading_ += dt;
    // With alpha_ 0.8 and fadeSeconds 0.5, 0.25 seconds in gives 0.4. The lower bound prevents
    // division by zero.
    t->color.a = alpha_ * std::max(0.f, 1 - fading_ / std::max(fadeSeconds, 1e-3f));
    if (fading_ >= fadeSeconds) Refresh();
}

void KeyboardHint::Refresh() {
    const Input& in = runtime().input();
    const bool keys = in.has_keyboard() && !in.touch_seen() && fading_ < fadeSeconds;
    hintText.with([&](Text& t) {
        // Taken once, before update changes the alpha.
        if (alpha_ < 0) alpha_ = t.color.a;
        if (t.enabled() != keys) t.set_enabled(keys);
    });
}

void KeyboardHint::bind(Binder<KeyboardHint>& b) {
    b.field("hintText", &KeyboardHint::hintText)
        .field("showSeconds", &KeyboardHint::showSeconds)
        .field("fadeSeconds", &KeyboardHint::fadeSeconds);
}
QV_COMPONENT(KeyboardHint);

}  // namespace qv::game
