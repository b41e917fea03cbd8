#pragma once

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// Turns its object about its own z axis by a fixed angle every frame, whatever the frame time
// and the time scale: it keeps turning while the game is paused.
class RotateObject : public qv::Component {
public:
    float speed = 0.5f;  // degrees per frame

    void update() override;

    static void bind(qv::Binder<RotateObject>& b);
};

}  // namespace qv::game
