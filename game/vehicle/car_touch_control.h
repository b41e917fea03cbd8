#pragma once

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// Makes its object bob on a small circle around where it stood when the scene started, from
// game time alone: it reads no input, and it holds still while the game is paused.
class CarTouchControl : public qv::Component {
public:
    float wobbleSpeed = 1;      // radians per second of game time
    float wobbleAmount = 0.1f;  // radius, in local units
    float xStart = 0;
    float yStart = 0;

    void start() override;
    void update() override;

    static void bind(qv::Binder<CarTouchControl>& b);
};

}  // namespace qv::game
