#pragma once

#include <map>
#include <string>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace qv {

template <class T>
class Binder;

// An on-screen steering wheel: while its object's Button is held, the input axis `axis`
// follows how far the finger holding it has slid sideways since it went down, full lock at
// `range` density-independent pixels (over `gain`), and goes back to 0 when it is let go.
class DragAxis : public Component {
public:
    std::string axis = "Horizontal";
    float range = 70;  // dp to full lock
    float gain = 1;

    void update() override;
    void on_disable() override;
    float value() const { return value_; }

    static void bind(Binder<DragAxis>& b);

private:
    void release();

    std::map<int, Vec2> down_at_;  // the fingers on the screen as the wheel was taken
    bool holding_ = false;
    float value_ = 0;
};

}  // namespace qv
