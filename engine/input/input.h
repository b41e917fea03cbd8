#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace qv {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
bool parse_touch_phase(std::string_view s, TouchPhase& out);

struct Touch {
    int finger_id = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{0, 0};
    Vec2 delta{0, 0};
};

// The input of the current frame, written by a backend (the window, the simulator's script)
// before the frame and read by components during it.
//
// Axes come in two kinds: held axes ("Horizontal", "Vertical", "Brake") keep their value until
// set again; frame axes ("Mouse X", "Mouse ScrollWheel") are movements of one frame and read 0 on
// the next unless the backend adds more.
class Input {
public:
    int touch_count() const { return static_cast<int>(touches_.size()); }
    const Touch& touch(int i) const { return touches_.at(static_cast<std::size_t>(i)); }
    const std::vector<Touch>& touches() const { return touches_; }

    float axis(std::string_view name) const;
    bool mouse_button(int button) const { return held_buttons_.count(button) > 0; }
    bool mouse_button_down(int button) const { return down_buttons_.count(button) > 0; }
    bool mouse_button_up(int button) const { return up_buttons_.count(button) > 0; }
    Vec2 mouse_position() const { return mouse_position_; }
    bool key(std::string_view name) const { return held_keys_.count(std::string(name)) > 0; }
    bool key_down(std::string_view name) const { return down_keys_.count(std::string(name)) > 0; }
    // What the player plays with, as far as the backend can tell: a keyboard (a desktop, not a
    // phone's browser), and whether a finger has touched the screen in this run. Both outlast
    // the frames and clear(): they describe the device, not the moment.
    bool has_keyboard() const { return has_keyboard_; }
    bool touch_seen() const { return touch_seen_; }
    // Whether the device can tell how it is tilted (the "Tilt" axis, -1..1 to the right).
    bool has_tilt() const { return has_tilt_; }
    // Window pixels per density-independent pixel, for controls sized to a finger.
    float pixels_per_dp() const { return pixels_per_dp_; }

    // Backend side.
    void set_axis(std::string_view name, float value) { held_axes_[std::string(name)] = value; }
    void add_frame_axis(std::string_view name, float value) {
        frame_axes_[std::string(name)] += value;
    }
    // Adds or updates the touch with this finger id for the coming frame.
    void set_touch(const Touch& t);
    void set_mouse_button(int button, bool held);
    void set_mouse_position(Vec2 p) { mouse_position_ = p; }
    void set_key(std::string_view name, bool held);
    void set_has_keyboard(bool present) { has_keyboard_ = present; }
    // A real finger on the screen, not the mouse standing in for one.
    void note_touch_screen() { touch_seen_ = true; }
    void set_has_tilt(bool present) { has_tilt_ = present; }
    void set_pixels_per_dp(float k) { pixels_per_dp_ = k > 0 ? k : 1; }
    // After a frame: ended touches go, began and moved touches become stationary, the one-frame
    // flags and frame axes clear.
    void end_frame();
    void clear();

private:
    std::vector<Touch> touches_;
    std::map<std::string, float, std::less<>> held_axes_;
    std::map<std::string, float, std::less<>> frame_axes_;
    std::set<int> held_buttons_, down_buttons_, up_buttons_;
    std::set<std::string> held_keys_, down_keys_;
    Vec2 mouse_position_{0, 0};
    bool has_keyboard_ = true;
    bool touch_seen_ = false;
    bool has_tilt_ = false;
    float pixels_per_dp_ = 1;
};

}  // namespace qv
