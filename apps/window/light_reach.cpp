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

std::vector<PatchCell> cut_around_patch(const LocalRect& patch, float half_extent, float overlap_x,
                                        float overlap_z) {
    const float h = half_extent;
    const float xs[4] = {-h, patch.x0, patch.x1, h}, zs[4] = {-h, patch.z0, patch.z1, h};
    std::vector<PatchCell> cells;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (xs[i + 1] <= xs[i] || zs[j + 1] <= zs[j]) continue;
            const bool lit = i == 1 && j == 1;
            // A side that is the piece's own (the patch reaching it leaves no cell beyond) gets
            // no overlap.
            const float mx = lit ? 0 : overlap_x, mz = lit ? 0 : overlap_z;
            LocalRect r;
            r.x0 = xs[i] <= -h ? -h : xs[i] - mx;
            r.x1 = xs[i + 1] >= h ? h : xs[i + 1] + mx;
            r.z0 = zs[j] <= -h ? -h : zs[j] - mz;
            r.z1 = zs[j + 1] >= h ? h : zs[j + 1] + mz;
            cells.push_back({r, lit});
        }
    }
    return cells;
}

}  // namespace qv::window
