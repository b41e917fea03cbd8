/*
 * Describes a ball by its radius; the offset comes from the base class's `center`.
 */
#include "engine/physics/sphere_collider.h"

namespace qv {

ColliderShape SphereCollider::shape() const {
    return {.kind = ColliderShape::Kind::Sphere, .radius = radius};
}

void SphereCollider::bind(Binder<SphereCollider>& b) {
    b.inherit<Collider>().field("radius", &SphereCollider::radius).validate([](SphereCollider& c) {
        // A radius of zero, below zero or NaN gets the message.
        return c.radius > 0 ? std::string() : std::string("radius: must be above 0");
    });
}
QV_COMPONENT(SphereCollider);

}  // namespace qv
