#pragma once

// Conversions between the engine's math and Bullet's. Included only by the physics sources,
// which are the only ones that see Bullet.
#include <btBulletDynamicsCommon.h>

#include "engine/core/math.h"

namespace qv::bullet {

inline btVector3 to_bt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion to_bt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 to_vec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat to_quat(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

inline btTransform to_bt(const Vec3& position, const Quat& rotation) {
    return btTransform(to_bt(rotation), to_bt(position));
}

// Collision groups: static pieces meet only moving bodies, triggers meet only bodies, and
// nothing meets a trigger but a body.
enum Group : int {
    kDynamic = 1 << 0,
    kStatic = 1 << 1,
    kKinematic = 1 << 2,
    kTrigger = 1 << 3,
};
constexpr int kDynamicMask = kDynamic | kStatic | kKinematic | kTrigger;
constexpr int kStaticMask = kDynamic;
constexpr int kKinematicMask = kDynamic | kTrigger;
constexpr int kTriggerMask = kDynamic | kKinematic;
// What a wheel's ray may stand on.
constexpr int kSolidMask = kDynamic | kStatic | kKinematic;

}  // namespace qv::bullet
