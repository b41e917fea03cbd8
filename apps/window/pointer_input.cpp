/*
 * Feeds SDL events into Input, with mouse and fingers sharing one path: handle() converts the
 * position to pixels, touch() updates the kept state and passes it on, and then the callbacks run.
 * The touches kept here last across frames because phases and deltas build up over several events.
 * A frame runs begin_frame(), then the events, then end_frame(); without the last, deltas would
 * keep growing and touches would never become stationary. The window's sizes must be current
 * before events are handled, as every position is scaled by them. Driving keys are read from SDL's
 * keyboard state in update_keys(), not from the events.
 */
#include "apps/window/pointer_input.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace qv::window {

namespace {

// Real fingers are numbered from 1, so the mouse's touch never collides with theirs.
constexpr int kMouseFinger = 0;
// Given to on_release alone, for a finger whose press was not seen; no touch is ever kept under
// it.
constexpr int kUnseenFinger = -1;
// Pixels of motion per unit of "Mouse X"/"Mouse Y", and wheel notches per "Mouse ScrollWheel"
// unit, close to what a desktop engine reports.
constexpr float kMouseAxisPixels = 10;
constexpr float kWheelStep = 0.1f;

// Lower-cases SDL's name, so "Space" becomes "space". The cast to unsigned char matters because
// tolower is undefined for negative values other than EOF.
std::string key_name(SDL_Keycode k) {
    std::string n = SDL_GetKeyName(k);
    for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
}

}  // namespace

// At least 1 on each side, so a window reported with no size cannot make to_pixels divide by zero.
void PointerInput::set_window(Vec2 event_size, Vec2 pixel_size) {
    event_size_ = glm::max(event_size, Vec2{1, 1});
    pixel_size_ = glm::max(pixel_size, Vec2{1, 1});
}

// With 640 x 360 event units over 1280 x 720 pixels, the scale is 2, and the event point (100, 60)
// becomes (200, 600): y is flipped within the event height first, then scaled.
Vec2 PointerInput::to_pixels(float x, float y) const {
    const Vec2 k = pixel_size_ / event_size_;
    return {x * k.x, (event_size_.y - y) * k.y};
}

// The single place where a touch changes. A number not yet kept starts as Began whatever phase is
// asked for, so a touch's first report is a beginning.
void PointerInput::touch(Input& in, int finger, TouchPhase phase, Vec2 p) {
    auto [it, fresh] = touches_.try_emplace(finger);
    Touch& t = it->second;
    if (fresh || phase == TouchPhase::Began) {
        t = Touch{finger, TouchPhase::Began, p, {0, 0}};
    } else {
        // Added up, not replaced: moves of 3 and 4 pixels in one frame give a delta of 7.
        // end_frame() sets it back to zero.
        t.delta += p - t.position;
        t.position = p;
        // Still Began means the press came in this same frame. It is reported as Began once more,
        // with its latest position, and begin_frame() sends the end.
        if (phase == TouchPhase::Ended && t.phase == TouchPhase::Began) {
            in.set_touch(t);
            end_next_frame_[finger] = true;
            return;
        }
        // A move in the frame of the press must not hide the beginning, so Began stays until
        // end_frame().
        if (t.phase != TouchPhase::Began) t.phase = phase;
    }
    in.set_touch(t);
    // Dropped once the end is reported, so the next event under this number begins a new touch.
    if (phase == TouchPhase::Ended) touches_.erase(finger);
}

// Must run before the frame's events, so that a held-back end is reported ahead of a new press by
// the same finger.
void PointerInput::begin_frame(Input& in) {
    for (auto& [finger, pending] : end_next_frame_) {
        auto it = touches_.find(finger);
        if (it == touches_.end()) continue;
        it->second.phase = TouchPhase::Ended;
        in.set_touch(it->second);
        touches_.erase(it);
    }
    end_next_frame_.clear();
}

void PointerInput::handle(const SDL_Event& e, Input& in) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL also makes mouse events out of touches; taking them would count a finger twice,
            // once as the mouse.
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const Vec2 p =
                to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            in.set_mouse_position(p);
            const int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                               : e.button.button == SDL_BUTTON_RIGHT  ? 1
                               : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                      : -1;
            // Other buttons still update the mouse position above, but are not reported.
            if (button < 0) return;
            in.set_mouse_button(button, down);
            if (button != 0) return;
            // The touch is updated before the callbacks run, so they find the input already in its
            // new state.
            touch(in, kMouseFinger, down ? TouchPhase::Began : TouchPhase::Ended, p);
            if (down && on_press) on_press(kMouseFinger, p);
            if (!down && on_release) on_release(kMouseFinger, p);
            return;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            const Vec2 p =
                to_pixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            in.set_mouse_position(p);
            in.add_frame_axis("Mouse X", static_cast<float>(e.motion.xrel) / kMouseAxisPixels);
            // SDL counts y downwards, hence the sign: moving 25 pixels up the screen adds 2.5.
            in.add_frame_axis("Mouse Y", -static_cast<float>(e.motion.yrel) / kMouseAxisPixels);
            // The mouse's touch exists only while its primary button is held, so plain hovering
            // moves the pointer without making a touch.
            if (touches_.count(kMouseFinger)) {
                touch(in, kMouseFinger, TouchPhase::Moved, p);
                if (on_move) on_move(kMouseFinger, p);
            }
            return;
        }
        case SDL_MOUSEWHEEL:
            in.add_frame_axis("Mouse ScrollWheel", e.wheel.preciseY * kWheelStep);
            return;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window, so they are first brought to
            // the event units that to_pixels expects.
            const Vec2 p = to_pixels(e.tfinger.x * event_size_.x, e.tfinger.y * event_size_.y);
            // From the first finger on the player is on a touch screen, whatever else there is.
            in.note_touch_screen();
            auto it = fingers_.find(e.tfinger.fingerId);
            if (it == fingers_.end()) {
                // A finger that went down while the game took no touches (an ad or a dialog
                // was up) still taps what is up when it lifts, as the mouse's button does.
                if (e.type == SDL_FINGERUP && on_release) on_release(kUnseenFinger, p);
                // Only a press gives a finger a number; a motion or lift of an unknown one makes
                // no touch.
                if (e.type != SDL_FINGERDOWN) return;
                // Finger numbers after the mouse's, reusing the lowest free one like a phone.
                int id = 1;
                // Tries 1, 2, 3 and so on until no finger holds the number: with 1 and 3 in use, a
                // new finger gets 2.
                for (bool taken = true; taken; ++id) {
                    taken = false;
                    for (auto& [sdl, n] : fingers_) taken = taken || n == id;
                    if (!taken) break;
                }
                it = fingers_.emplace(e.tfinger.fingerId, id).first;
            }
            // Copied out of the map, because the lift below erases the entry before on_release is
            // given the number.
            const int finger = it->second;
            if (e.type == SDL_FINGERDOWN) {
                touch(in, finger, TouchPhase::Began, p);
                if (on_press) on_press(finger, p);
            } else if (e.type == SDL_FINGERMOTION) {
                touch(in, finger, TouchPhase::Moved, p);
                if (on_move) on_move(finger, p);
            } else {
                touch(in, finger, TouchPhase::Ended, p);
                fingers_.erase(it);
                if (on_release) on_release(finger, p);
            }
            return;
        }
        // Readings from other sensors are ignored. About 4.9 m/s² along the axis gives a tilt of
        // 0.5, and shaking beyond 1 g is held to the range -1 to 1.
        case SDL_SENSORUPDATE:
            // Held sideways, a phone tilted like a steering wheel moves gravity along its own
            // y axis: a quarter turn is 1 g.
            if (tilt_ && e.sensor.which == SDL_SensorGetInstanceID(tilt_))
                in.set_axis("Tilt", std::clamp(e.sensor.data[1] / SDL_STANDARD_GRAVITY, -1.f, 1.f));
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is skipped, so holding a key reports it down just once.
            if (!e.key.repeat) in.set_key(key_name(e.key.keysym.sym), e.type == SDL_KEYDOWN);
            return;
        default:
            return;
    }
}

void PointerInput::open_tilt(Input& in) {
    // Once a sensor is open, calling this again does nothing.
    if (tilt_ || SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return;
    for (int i = 0; i < SDL_NumSensors() && !tilt_; ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) tilt_ = SDL_SensorOpen(i);
    // Without an accelerometer, or when it cannot be opened, the pointer stays null and the input
    // is told there is no tilt.
    in.set_has_tilt(tilt_ != nullptr);
}

// Scancodes name positions on the keyboard, so WASD keeps its shape on other layouts. Opposite
// keys cancel: up and down together give 1 - 1 = 0.
void PointerInput::update_keys(Input& in) {
    const Uint8* k = SDL_GetKeyboardState(nullptr);
    auto held = [k](SDL_Scancode a, SDL_Scancode b) { return k[a] || k[b]; };
    const float vertical = static_cast<float>(held(SDL_SCANCODE_UP, SDL_SCANCODE_W)) -
                           static_cast<float>(held(SDL_SCANCODE_DOWN, SDL_SCANCODE_S));
    const float horizontal = static_cast<float>(held(SDL_SCANCODE_RIGHT, SDL_SCANCODE_D)) -
                             static_cast<float>(held(SDL_SCANCODE_LEFT, SDL_SCANCODE_A));
    const float brake = k[SDL_SCANCODE_SPACE] ? 1.f : 0.f;
    // Compared with the keys' own last value, not the axis's present one: while no key changes, a
    // value set by a touch pedal stands, and releasing a key writes 0 once.
    if (vertical != last_vertical_) in.set_axis("Vertical", vertical);
    if (horizontal != last_horizontal_) in.set_axis("Horizontal", horizontal);
    if (brake != last_brake_) {
        in.set_axis("Brake", brake);
        in.set_axis("Handbrake", brake);
    }
    last_vertical_ = vertical;
    last_horizontal_ = horizontal;
    last_brake_ = brake;
}

// Run after the game has read the frame's input, since it clears the motion.
void PointerInput::end_frame() {
    for (auto& [finger, t] : touches_) {
        // A touch whose end is held back keeps its phase, as begin_frame() is about to end it; the
        // others rest until their next event.
        if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved)
            t.phase = end_next_frame_.count(finger) ? t.phase : TouchPhase::Stationary;
        t.delta = {0, 0};
    }
}

}  // namespace qv::window
