#pragma once

#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/math.h"

namespace qv::window {

// A point light (cos_cutoff below -1.5) or a spot light, as the world's shader lights with it:
// nothing at `range` or beyond, and a spot nothing outside its cone.
struct LightReach {
    Vec3 position;
    Vec3 direction;  // a spot's, unit length
    float range = 0;
    float cos_cutoff = -2;
};

// A rectangle across a flat piece's own x and z.
struct LocalRect {
    float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    bool empty() const { return x1 <= x0 || z1 <= z0; }
    float area() const { return empty() ? 0 : (x1 - x0) * (z1 - z0); }
};

// The part of a piece, |x| and |z| within `half_extent` of its own origin, where any of `lights`
// can fall, seen straight down its own y axis: every point of it that a light reaches lies
// inside (the rectangle may hold more).
LocalRect light_reach(const glm::mat4& model, float half_extent, std::span<const LightReach> lights);

// The cells a piece is cut into around its lit `patch`: the patch itself, and up to eight unlit
// cells round it that reach `overlap_x`/`overlap_z` (in the piece's own units) under their
// neighbours so that no seam opens between them. Only seams overlap: no cell reaches past the
// piece's own sides, where a cell grown out would stand proud of the lit one beside it.
struct PatchCell {
    LocalRect rect;
    bool lit = false;
};
std::vector<PatchCell> cut_around_patch(const LocalRect& patch, float half_extent, float overlap_x,
                                        float overlap_z);

}  // namespace qv::window
