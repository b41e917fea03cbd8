#pragma once

#include "engine/scene/component.h"

namespace qv {

// Base of every collider. A collider marked as a trigger is a volume that reports entries
// instead of blocking.
class Collider : public Component {
public:
    bool isTrigger = false;

    template <class B>
    static void bind(B& b) {
        b.field("isTrigger", &Collider::isTrigger);
    }
};

}  // namespace qv
