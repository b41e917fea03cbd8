#pragma once

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// Turns its object about the world's vertical axis while the first finger drags sideways.
// Only the first touch counts; a second finger changes nothing.
class CameraTouchControl : public qv::Component {
public:
    float rotationSpeed = 0.5f;  // degrees per screen pixel
    // Where the first touch was at the previous step of the drag, in pixels. A drag that never
    // had a began phase is measured from whatever is here (0 at first).
    float previousX = 0;

    void update() override;

    static void bind(qv::Binder<CameraTouchControl>& b);
};

}  // namespace qv::game
