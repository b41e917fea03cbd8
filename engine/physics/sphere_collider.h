#pragma once

#include "engine/physics/collider.h"
#include "engine/scene/registry.h"

namespace qv {

// A ball of `radius` around `center`: coins, pickups, round props.
class SphereCollider : public Collider {
public:
    float radius = 0.5f;

    ColliderShape shape() const override;
    static void bind(Binder<SphereCollider>& b);
};

}  // namespace qv
