/*
 * Finds where a segment enters a rotated box or a ball, in closed form and without any shared
 * state. Each function first shifts the segment so that the shape's centre is the origin, then
 * solves for the entry fraction. An entry outside 0 to 1 counts as a miss.
 */
#include "engine/physics/ray_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace qv {

std::optional<RayHit> ray_box(const Vec3& from, const Vec3& to, const Vec3& centre,
                              const glm::mat3& basis, const Vec3& half) {
    // In the box's own frame it is the slabs -half..half on each axis: the segment is inside
    // it from the last slab it enters to the first it leaves.
    const glm::mat3 into = glm::transpose(basis);
    const Vec3 start = into * (from - centre);
    const Vec3 along = into * (to - from);
    float enter = -std::numeric_limits<float>::infinity();
    float leave = std::numeric_limits<float>::infinity();
    int face = -1;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces, the segment either misses outright or gets no limit from
        // this axis; dividing would yield infinities or NaN.
        if (along[i] == 0) {
            if (std::fabs(start[i]) > half[i]) return std::nullopt;
            continue;
        }
        // With half 1, start 3 and along -4 this gives near 1 and far 0.5; the swap makes 0.5 the
        // entry.
        float near = (-half[i] - start[i]) / along[i];
        float far = (half[i] - start[i]) / along[i];
        if (near > far) std::swap(near, far);
        if (near > enter) {
            enter = near;
            face = i;
        }
        leave = std::min(leave, far);
    }
    if (face < 0 || enter > leave || enter < 0 || enter > 1) return std::nullopt;
    Vec3 normal{0, 0, 0};
    normal[face] = along[face] > 0 ? -1.f : 1.f;
    return RayHit{enter, basis * normal};
}

std::optional<RayHit> ray_sphere(const Vec3& from, const Vec3& to, const Vec3& centre,
                                 float radius) {
    const Vec3 start = from - centre;
    const Vec3 along = to - from;
    const float outside = glm::dot(start, start) - radius * radius;
    const float length2 = glm::dot(along, along);
    if (outside < 0 || length2 == 0) return std::nullopt;
    // Half the usual middle coefficient, so the 2s and 4s cancel. For radius 1, start (0,3,0) and
    // along (0,-4,0): disc is 144 - 16 * 8 = 16 and t is (12 - 4) / 16 = 0.5.
    const float half_b = glm::dot(start, along);
    const float disc = half_b * half_b - length2 * outside;
    if (disc < 0) return std::nullopt;
    const float t = (-half_b - std::sqrt(disc)) / length2;
    if (t < 0 || t > 1) return std::nullopt;
    return RayHit{t, glm::normalize(start + along * t)};
}

}  // namespace qv
