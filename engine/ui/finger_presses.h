#pragma once

#include <map>
#include <memory>

namespace qv {

class Button;
class Component;

// Which button each finger holds down, as a phone's screen does it: a finger holds the button
// it went down on until it lifts, and several fingers may hold one button. A finger that slides
// from a held control (a button with a HoldAxis: a pedal, a steering arrow) onto another held
// control moves to it and lets the first go, as a thumb rolls from gas to brake; sliding onto
// anything else keeps what it holds, so a thumb that strays off a pedal still presses it.
class FingerPresses {
public:
    void down(int finger, Button* button);
    // The finger is over `under` now (nothing when no button is there).
    void move(int finger, Button* under);
    // Lets the finger go: returns the button it held (still pressed when another finger holds
    // it), or nothing.
    Button* up(int finger);
    Button* held(int finger) const;
    bool empty() const { return held_.empty(); }

private:
    void release(Button* b);

    std::map<int, std::weak_ptr<Component>> held_;
};

}  // namespace qv
