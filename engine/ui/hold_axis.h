#pragma once

#include <string>

#include "engine/scene/component.h"

namespace qv {

template <class T>
class Binder;

// An on-screen control held rather than clicked (a pedal, a steering arrow): while its object's
// Button is pressed it holds the input axis `axis` at `value`, and lets it go to 0 when the
// button is released, hidden or disabled, so a panel closing under the finger does not leave
// the car driving.
class HoldAxis : public Component {
public:
    std::string axis;
    float value = 1;

    void update() override;
    void on_disable() override;
    bool holding() const { return holding_; }

    static void bind(Binder<HoldAxis>& b);

private:
    void release();

    bool holding_ = false;
};

}  // namespace qv
