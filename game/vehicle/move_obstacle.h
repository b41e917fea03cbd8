#pragma once

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// Spins its object about its own vertical axis at a steady rate of scaled time, so it stands
// still while the game is paused.
class moveObstacle : public qv::Component {
public:
    float speed = 5;  // degrees per second

    void update() override;

    static void bind(qv::Binder<moveObstacle>& b);
};

}  // namespace qv::game
