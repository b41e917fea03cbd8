/*
 * Describes a wedge by its full extents and refuses a size that is not positive on every axis.
 */
#include "engine/physics/ramp_collider.h"

namespace qv {

ColliderShape RampCollider::shape() const {
    return {.kind = ColliderShape::Kind::Ramp, .size = size};
}

void RampCollider::bind(Binder<RampCollider>& b) {
    // NaN fails these comparisons too, so it is refused.
    b.inherit<Collider>().field("size", &RampCollider::size).validate([](RampCollider& c) {
        return c.size.x > 0 && c.size.y > 0 && c.size.z > 0
                   ? std::string()
                   : std::string("size: every extent must be above 0");
    });
}
QV_COMPONENT(RampCollider);

}  // namespace qv
