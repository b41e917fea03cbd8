/*
 * Finds where a segment first meets a posed Bullet shape, choosing the method by shape type. Boxes
 * and spheres go to the exact ray functions, compounds recurse into their children, and other
 * shapes use Bullet's ray test. The caller's fraction is both limit and result, so testing several
 * shapes in turn leaves the nearest hit.
 */
#include "engine/physics/bullet_ray.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics/ray_shapes.h"

namespace qv::bullet {

namespace {

// glm builds a matrix from columns; passing rows would give the inverse rotation.
glm::mat3 to_mat(const btMatrix3x3& m) {
    return glm::mat3(to_vec(m.getColumn(0)), to_vec(m.getColumn(1)), to_vec(m.getColumn(2)));
}

// Outputs change only for a strictly nearer hit: with fraction at 0.6, a hit at 0.4 replaces it,
// and a later one at 0.5 is refused.
bool take(const std::optional<RayHit>& hit, btScalar& fraction, btVector3& normal) {
    if (!hit || hit->fraction >= fraction) return false;
    fraction = hit->fraction;
    normal = to_bt(hit->normal);
    return true;
}

}  // namespace

bool ray_test(const btCollisionObject& object, const btCollisionShape& shape,
              const btTransform& pose, const btVector3& from, const btVector3& to,
              btScalar& fraction, btVector3& normal) {
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const auto& box = static_cast<const btBoxShape&>(shape);
            return take(ray_box(to_vec(from), to_vec(to), to_vec(pose.getOrigin()),
                                to_mat(pose.getBasis()), to_vec(box.getHalfExtentsWithMargin())),
                        fraction, normal);
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            const auto& ball = static_cast<const btSphereShape&>(shape);
            return take(
                ray_sphere(to_vec(from), to_vec(to), to_vec(pose.getOrigin()), ball.getRadius()),
                fraction, normal);
        }
        case COMPOUND_SHAPE_PROXYTYPE: {
            const auto& compound = static_cast<const btCompoundShape&>(shape);
            bool hit = false;
            // Child transforms are relative to the compound, hence the product. The |= does not
            // short-circuit, so a later child can still be nearer.
            for (int i = 0; i < compound.getNumChildShapes(); ++i)
                hit |= ray_test(object, *compound.getChildShape(i),
                                pose * compound.getChildTransform(i), from, to, fraction, normal);
            return hit;
        }
        case EMPTY_SHAPE_PROXYTYPE:
            return false;
        default: {
            btCollisionWorld::ClosestRayResultCallback found(from, to);
            // The default cast misses the top of a very large convex shape.
            found.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            // Starting from the best fraction so far makes Bullet ignore anything farther away.
            found.m_closestHitFraction = fraction;
            const btTransform start(btMatrix3x3::getIdentity(), from);
            const btTransform end(btMatrix3x3::getIdentity(), to);
            btCollisionWorld::rayTestSingle(start, end, const_cast<btCollisionObject*>(&object),
                                            &shape, pose, found);
            if (!found.hasHit()) return false;
            fraction = found.m_closestHitFraction;
            normal = found.m_hitNormalWorld.normalized();
            return true;
        }
    }
}

}  // namespace qv::bullet
