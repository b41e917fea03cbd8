#pragma once

#include <functional>
#include <map>

#include <SDL2/SDL.h>

#include "engine/core/math.h"
#include "engine/input/input.h"

namespace qv::window {

// Turns SDL's keyboard, mouse and touch events into the engine's input. The mouse stands for a
// finger (touch 0, positions in window pixels with y up from the bottom left, as on a phone);
// real touches keep their own finger numbers. Arrows or WASD drive ("Vertical", "Horizontal"),
// space brakes ("Brake" and "Handbrake"); the secondary button is mouse button 1; motion and the
// wheel feed "Mouse X", "Mouse Y" and "Mouse ScrollWheel". A real finger marks the input as
// played on a touch screen (Input::touch_seen), so keyboard hints go.
class PointerInput {
public:
    // A finger (or the mouse's primary button, finger 0) went down or up at `p`.
    std::function<void(int finger, Vec2 p)> on_press;
    std::function<void(int finger, Vec2 p)> on_release;
    // A finger (or the mouse with its primary button held) that is down moved to `p`.
    std::function<void(int finger, Vec2 p)> on_move;

    // The size of the window in SDL's event coordinates and in drawable pixels.
    void set_window(Vec2 event_size, Vec2 pixel_size);
    // Applies what was held back from the last frame (a touch that began and ended in one frame
    // ends in the next, so the game sees it begin).
    void begin_frame(Input& in);
    void handle(const SDL_Event& e, Input& in);
    // Opens the device's accelerometer where there is one (a phone), so tilting it steers;
    // tells `in` whether there is.
    void open_tilt(Input& in);
    // Writes the driving axes when the keys changed, so touch pedals that set the same axes are
    // not overwritten every frame.
    void update_keys(Input& in);
    // Mirrors Input::end_frame on the touches this class keeps.
    void end_frame();

private:
    Vec2 to_pixels(float x, float y) const;  // event coordinates (y down) -> pixels, y up
    void touch(Input& in, int finger, TouchPhase phase, Vec2 p);

    Vec2 event_size_{1280, 720}, pixel_size_{1280, 720};
    std::map<int, Touch> touches_;
    std::map<int, bool> end_next_frame_;
    std::map<SDL_FingerID, int> fingers_;
    float last_vertical_ = 0, last_horizontal_ = 0, last_brake_ = 0;
    SDL_Sensor* tilt_ = nullptr;
};

}  // namespace qv::window
