#include "apps/window/light_reach.h"

#include <algorithm>
#include <cmath>

namespace qv::window {

LocalRect light_reach(const glm::mat4& model, float half_extent,
                      std::span<const LightReach> lights) {
    const float h = half_extent;
    const float sx = glm::length(Vec3(model[0])), sz = glm::length(Vec3(model[2]));
    if (!(sx > 0 && sz > 0)) return {};
    const glm::mat4 to_local = glm::inverse(model);
    LocalRect r{h, -h, h, -h};
    // A sphere of `radius` metres about `centre`, on the piece.
    auto reach = [&](const Vec3& centre, float radius) {
        const Vec3 p(to_local * glm::vec4(centre, 1));
        r.x0 = std::min(r.x0, p.x - radius / sx);
        r.x1 = std::max(r.x1, p.x + radius / sx);
        r.z0 = std::min(r.z0, p.z - radius / sz);
        r.z1 = std::max(r.z1, p.z + radius / sz);
    };
    for (const LightReach& l : lights) {
        if (l.cos_cutoff > 0) {
            // A spot reaches the part of its ball within its cone: between its lamp and the
            // ball about the middle of the disc the cone cuts from the sphere of its range
            // (the rest of that sphere inside the cone lies in that ball too).
            const float sin_half = std::sqrt(1 - l.cos_cutoff * l.cos_cutoff);
            reach(l.position, 0);
            reach(l.position + l.direction * (l.range * l.cos_cutoff), l.range * sin_half);
        } else {
            reach(l.position, l.range);
        }
    }
    r.x0 = std::max(r.x0, -h), r.x1 = std::min(r.x1, h);
    r.z0 = std::max(r.z0, -h), r.z1 = std::min(r.z1, h);
    return r;
}

}  // namespace qv::window
