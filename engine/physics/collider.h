#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace qv {

class RigidBody;

// The solid a collider stands for, in its object's own frame before the object's scale.
struct ColliderShape {
    enum class Kind { Box, Sphere, Ramp };
    Kind kind = Kind::Box;
    Vec3 size{1, 1, 1};   // box and ramp: full extents
    float radius = 0.5f;  // sphere
    friend bool operator==(const ColliderShape&, const ColliderShape&) = default;
};

// Base of every collider. A collider marked as a trigger is a volume that reports entries
// instead of blocking. A collider belongs to the nearest rigid body on its own object or above
// it; one with none is static: the ground, a road piece, a ramp, a wall. Its pose follows the
// object; a change of size, centre, scale or trigger flag takes effect at the next fixed step.
class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center{0, 0, 0};  // offset of the shape in the object's frame

    virtual ColliderShape shape() const = 0;
    // The rigid body this collider moves with, or nullptr for a static collider.
    RigidBody* attached_rigidbody() const;

    void on_enable() override;
    void on_disable() override;

    template <class B>
    static void bind(B& b) {
        b.field("isTrigger", &Collider::isTrigger).field("center", &Collider::center);
    }
};

}  // namespace qv
