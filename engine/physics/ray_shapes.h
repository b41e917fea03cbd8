#pragma once

#include <optional>

#include "engine/core/math.h"

namespace qv {

// Where a segment first meets a solid shape: how far along it (0 at its start, 1 at its end)
// and the outward normal of the face it meets there.
struct RayHit {
    float fraction = 1;
    Vec3 normal{0, 1, 0};
};

// Exact answers for the shapes the wheels stand on, so a wheel finds a box's top face at its
// true height however large the box is, at the cost of a few multiplications. A segment that
// starts inside the shape misses it (no face of it faces the segment), as does one that stops
// short of it or passes beside it.

// A box of half extents `half` centred at `centre`, its axes the columns of `basis` (a rotation).
std::optional<RayHit> ray_box(const Vec3& from, const Vec3& to, const Vec3& centre,
                              const glm::mat3& basis, const Vec3& half);
// A ball of `radius` about `centre`.
std::optional<RayHit> ray_sphere(const Vec3& from, const Vec3& to, const Vec3& centre,
                                 float radius);

}  // namespace qv
