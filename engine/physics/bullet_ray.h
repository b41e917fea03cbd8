#pragma once

#include "engine/physics/bullet_convert.h"

namespace qv::bullet {

// Private to the physics sources, like everything that includes Bullet.
//
// Whether the segment from `from` to `to` meets `shape`, part of `object` and posed at `pose`,
// nearer along it than `fraction`; if so `fraction` and `normal` (outward, unit) become that
// hit's. Boxes, balls and compounds of them are met exactly (engine/physics/ray_shapes.h); any
// other shape (a ramp's hull) through Bullet's own convex cast.
bool ray_test(const btCollisionObject& object, const btCollisionShape& shape,
              const btTransform& pose, const btVector3& from, const btVector3& to,
              btScalar& fraction, btVector3& normal);

}  // namespace qv::bullet
