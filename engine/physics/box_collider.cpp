/*
 * Gives the collider's shape as a box of its size and binds that size as a field, checked so that
 * 0 or negative extents get an error message.
 */
#include "engine/physics/box_collider.h"

namespace qv {

ColliderShape BoxCollider::shape() const {
    return {.kind = ColliderShape::Kind::Box, .size = size};
}

void BoxCollider::bind(Binder<BoxCollider>& b) {
    b.inherit<Collider>().field("size", &BoxCollider::size).validate([](BoxCollider& c) {
        return c.size.x > 0 && c.size.y > 0 && c.size.z > 0
                   ? std::string()
                   : std::string("size: every extent must be above 0");
    });
}
QV_COMPONENT(BoxCollider);

}  // namespace qv
