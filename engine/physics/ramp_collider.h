#pragma once

#include "engine/physics/collider.h"
#include "engine/scene/registry.h"

namespace qv {

// A wedge the shape of the window's "ramp" mesh: a flat bottom of size.x by size.z, rising from
// nothing at its back (-z) to size.y at its front (+z). A car drives up it along +z.
class RampCollider : public Collider {
public:
    Vec3 size{1, 1, 1};

    ColliderShape shape() const override;
    static void bind(Binder<RampCollider>& b);
};

}  // namespace qv
