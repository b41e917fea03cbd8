#pragma once

#include "engine/physics/collider.h"
#include "engine/scene/registry.h"

namespace qv {

// A box of `size` around `center`: ground slabs, road pieces, walls, a car's body, goals.
class BoxCollider : public Collider {
public:
    Vec3 size{1, 1, 1};

    ColliderShape shape() const override;
    static void bind(Binder<BoxCollider>& b);
};

}  // namespace qv
