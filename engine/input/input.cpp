/*
 * Turns the states a backend sets into what components read during one frame. The setters compare
 * a new button or key state with the held one to record changes, and end_frame() must follow each
 * frame to clear those one-frame flags, so that a press shows as down once.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace qv {

bool parse_touch_phase(std::string_view s, TouchPhase& out) {
    static const std::pair<std::string_view, TouchPhase> table[] = {
        {"began", TouchPhase::Began},         {"moved", TouchPhase::Moved},
        {"stationary", TouchPhase::Stationary}, {"ended", TouchPhase::Ended},
        {"cancelled", TouchPhase::Canceled},  {"canceled", TouchPhase::Canceled}};
    for (auto& [name, phase] : table)
        if (s == name) {
            out = phase;
            return true;
        }
    return false;
}

float Input::axis(std::string_view name) const {
    float v = 0;
    // Both kinds add up: 0.5 held and 0.25 from this frame read 0.75, and an unknown name reads 0.
    if (auto it = held_axes_.find(name); it != held_axes_.end()) v += it->second;
    if (auto it = frame_axes_.find(name); it != frame_axes_.end()) v += it->second;
    return v;
}

void Input::set_touch(const Touch& t) {
    for (auto& existing : touches_)
        if (existing.finger_id == t.finger_id) {
            existing = t;
            return;
        }
    touches_.push_back(t);
}

void Input::set_mouse_button(int button, bool held) {
    // Only a change sets a flag. A press and release within one frame leaves both flags set, so
    // the click is not lost.
    if (held && !held_buttons_.count(button)) down_buttons_.insert(button);
    if (!held && held_buttons_.count(button)) up_buttons_.insert(button);
    if (held)
        held_buttons_.insert(button);
    else
        held_buttons_.erase(button);
}

void Input::set_key(std::string_view name, bool held) {
    std::string k(name);
    if (held && !held_keys_.count(k)) down_keys_.insert(k);
    if (held)
        held_keys_.insert(k);
    else
        held_keys_.erase(k);
}

void Input::end_frame() {
    // Finished touches stay readable through the frame that reported them and go only here.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.delta = {0, 0};
    }
    down_buttons_.clear();
    up_buttons_.clear();
    down_keys_.clear();
    frame_axes_.clear();
}

void Input::clear() {
    touches_.clear();
    held_axes_.clear();
    frame_axes_.clear();
    held_buttons_.clear();
    down_buttons_.clear();
    up_buttons_.clear();
    held_keys_.clear();
    down_keys_.clear();
}

}  // namespace qv
