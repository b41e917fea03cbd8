/*
 * Tracks the button under each finger through weak references and keeps its pressed flag set until
 * the last finger leaves it. up() and move() change the map before they call release(), which
 * clears the flag only when no entry still points at the button.
 */
#include "engine/ui/finger_presses.h"

#include "engine/scene/object.h"
#include "engine/ui/hold_axis.h"
#include "engine/ui/ui.h"

namespace qv {

namespace {

bool held_control(const Button& b) {
    return b.object().get_component<HoldAxis>() != nullptr;
}

}  // namespace

Button* FingerPresses::held(int finger) const {
    auto it = held_.find(finger);
    return it == held_.end() ? nullptr : dynamic_cast<Button*>(it->second.lock().get());
}

void FingerPresses::release(Button* b) {
    if (!b) return;
    for (auto& [f, w] : held_)
        if (w.lock().get() == b) return;
    b->set_pressed(false);
}

void FingerPresses::down(int finger, Button* button) {
    // A repeated down for the same finger first frees the button it held, even when the new one is
    // null.
    up(finger);
    if (!button) return;
    held_[finger] = button->weak_from_this();
    button->set_pressed(true);
}

void FingerPresses::move(int finger, Button* under) {
    Button* now = held(finger);
    if (!now || !under || under == now) return;
    if (!held_control(*now) || !held_control(*under)) return;
    held_[finger] = under->weak_from_this();
    under->set_pressed(true);
    release(now);
}

Button* FingerPresses::up(int finger) {
    auto it = held_.find(finger);
    if (it == held_.end()) return nullptr;
    Button* b = dynamic_cast<Button*>(it->second.lock().get());
    held_.erase(it);
    release(b);
    return b;
}

}  // namespace qv
