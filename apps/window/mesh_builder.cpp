/*
 * Makes the named shapes as loose triangles and turns them into indexed meshes. MeshBuilder::build
 * clamps the level, runs the shape's function and passes the triangles through index, which winds
 * each by its normals and merges equal vertices. The shape functions may therefore list corners in
 * either order, but their normals must point outward. level_for weighs the outline error, in
 * pixels, of the same segment tables that build reads, so changing a table changes both the shape
 * and the size at which it is used.
 */
#include "apps/window/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace qv::window {

namespace {

constexpr float kPi = 3.14159265358979f;

using Triangles = std::vector<MeshVertex>;  // three vertices a triangle, as the shapes are made

// All three corners share one normal, so the face is shaded flat, and index keeps them apart from
// a neighbour's corners at the same place with another normal.
void tri(Triangles& m, Vec3 a, Vec3 b, Vec3 c, Vec3 n) {
    m.push_back({a, n});
    m.push_back({b, n});
    m.push_back({c, n});
}

// Splits along the diagonal from a to c, so the corners must go round a flat, convex outline in
// order.
void quad(Triangles& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    tri(m, a, b, c, n);
    tri(m, a, c, d, n);
}

// A box of half sizes `h` about `c`, turned by `angle` radians about x.
void box(Triangles& m, Vec3 c, Vec3 h, float angle = 0) {
    // The turn applies to the corner offsets and the normals but not to `c`, which is the centre
    // as it finally stands.
    const float ca = std::cos(angle), sa = std::sin(angle);
    auto rot = [&](Vec3 v) { return Vec3{v.x, v.y * ca - v.z * sa, v.y * sa + v.z * ca}; };
    auto p = [&](float x, float y, float z) { return c + rot({x * h.x, y * h.y, z * h.z}); };
    quad(m, p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1), rot({1, 0, 0}));
    quad(m, p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), p(-1, -1, -1), rot({-1, 0, 0}));
    quad(m, p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1), rot({0, 1, 0}));
    quad(m, p(-1, -1, 1), p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), rot({0, -1, 0}));
    quad(m, p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), rot({0, 0, 1}));
    quad(m, p(1, -1, -1), p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), rot({0, 0, -1}));
}

// A capped cylinder about the origin. `axis` 0, 1 or 2 is x, y or z.
void cylinder(Triangles& m, float radius, float half, int axis, int segments = 24) {
    // The two round coordinates and the one along the axis are put in place here. With axis 1 this
    // mirrors the shape, which reverses the winding of the triangles below; index turns them back.
    auto place = [axis](float a, float b, float along) {
        if (axis == 0) return Vec3{along, a, b};
        if (axis == 1) return Vec3{a, along, b};
        return Vec3{a, b, along};
    };
    const Vec3 up = place(0, 0, 1), down = place(0, 0, -1);
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        const Vec3 p0 = place(c0 * radius, s0 * radius, -half);
        const Vec3 p1 = place(c1 * radius, s1 * radius, -half);
        const Vec3 q0 = place(c0 * radius, s0 * radius, half);
        const Vec3 q1 = place(c1 * radius, s1 * radius, half);
        // Side normals point straight out from the axis and are shared by neighbouring segments,
        // so the side looks round. The caps have normals of their own, which keeps the rim sharp.
        const Vec3 n0 = place(c0, s0, 0), n1 = place(c1, s1, 0);
        m.push_back({p0, n0});
        m.push_back({p1, n1});
        m.push_back({q1, n1});
        m.push_back({p0, n0});
        m.push_back({q1, n1});
        m.push_back({q0, n0});
        tri(m, place(0, 0, half), q0, q1, up);
        tri(m, place(0, 0, -half), p1, p0, down);
    }
}

// The sphere's levels: rings and segments, and how far its outline falls inside the round one
// (1 - cos(pi / segments)) as a part of the radius.
struct SphereLevel {
    int rings, segments;
    float outline_error;
};
// Ordered from finest to coarsest, as level_for expects. With 20 segments the error is 1 - cos(9
// degrees) = 0.0123.
constexpr SphereLevel kSphereLevels[] = {
    {12, 20, 0.0123f}, {8, 14, 0.0251f}, {6, 10, 0.0490f},
    {4, 8, 0.0761f},   {3, 6, 0.134f},   {2, 4, 0.293f}};
constexpr float kMaxOutlineErrorPixels = 0.5f;

Triangles make_sphere(int level) {
    Triangles m;
    const int rings = kSphereLevels[level].rings, segments = kSphereLevels[level].segments;
    // A point of the unit sphere, from the top pole at r = 0 to the bottom one at r = rings. It
    // serves as the normal and, halved, as the position, giving a radius of 0.5.
    auto at = [&](int r, int s) {
        const float th = kPi * static_cast<float>(r) / rings;
        const float ph = 2 * kPi * static_cast<float>(s) / segments;
        return Vec3{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // On the first row a and d are both the pole, so a, c, d is left out; on the last b
            // and c are, so a, b, c is. The coarsest level, 2 rings of 4 segments, comes to 8
            // triangles.
            const Vec3 a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
            // The rows at the poles are fans: their other triangle has no area.
            if (r + 1 < rings)
                for (Vec3 v : {a, b, c}) m.push_back({v * 0.5f, v});
            if (r > 0)
                for (Vec3 v : {a, c, d}) m.push_back({v * 0.5f, v});
        }
    return m;
}

// A wedge filling half the unit cube: the slope climbs from the bottom edge at z = -0.5 to the top
// edge at z = 0.5, so its normal leans towards -z.
Triangles make_ramp() {
    Triangles m;
    const Vec3 bl{-0.5f, -0.5f, -0.5f}, br{0.5f, -0.5f, -0.5f};
    const Vec3 fl{-0.5f, -0.5f, 0.5f}, fr{0.5f, -0.5f, 0.5f};
    const Vec3 tl{-0.5f, 0.5f, 0.5f}, tr{0.5f, 0.5f, 0.5f};
    quad(m, bl, br, fr, fl, {0, -1, 0});
    quad(m, fl, fr, tr, tl, {0, 0, 1});
    quad(m, bl, tl, tr, br, glm::normalize(Vec3{0, 1, -1}));
    tri(m, bl, fl, tl, {-1, 0, 0});
    tri(m, br, tr, fr, {1, 0, 0});
    return m;
}

Triangles make_arrow() {
    Triangles m;
    // The outline in x and z: a shaft and a head, extruded 0.1 in y.
    const std::vector<glm::vec2> outline{{-0.15f, -0.5f}, {0.15f, -0.5f}, {0.15f, 0.05f},
                                         {0.3f, 0.05f},   {0.0f, 0.5f},   {-0.3f, 0.05f},
                                         {-0.15f, 0.05f}};
    const float h = 0.05f;
    auto top = [&](glm::vec2 p) { return Vec3{p.x, h, p.y}; };
    auto bottom = [&](glm::vec2 p) { return Vec3{p.x, -h, p.y}; };
    for (float y : {h, -h}) {
        const Vec3 n{0, y > 0 ? 1.f : -1.f, 0};
        auto at = [&](glm::vec2 p) { return y > 0 ? top(p) : bottom(p); };
        // The whole outline is not convex at corners 2 and 6, so the face is made of two convex
        // parts, the shaft's rectangle and the head's triangle.
        quad(m, at(outline[0]), at(outline[1]), at(outline[2]), at(outline[6]), n);
        tri(m, at(outline[3]), at(outline[4]), at(outline[5]), n);
    }
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const auto a = outline[i], b = outline[(i + 1) % outline.size()];
        const glm::vec2 edge = b - a;
        // The edge turned a quarter, which points outward only while the outline runs in its
        // present sense: the first edge, (0.3, 0), gives -z. Listed the other way round, the sides
        // would face inward.
        const Vec3 n = glm::normalize(Vec3{edge.y, 0, -edge.x});
        quad(m, bottom(a), bottom(b), top(b), top(a), n);
    }
    return m;
}

// The round shapes' segments at each level: the cylinder (posts, trunks), the coin and the
// tyre. A tyre small on the screen has no spokes: at a few pixels across they cannot be told
// from the tyre, let alone seen to turn.
constexpr int kCylinderSegments[] = {24, 12, 8, 6, 4};
// Each of these three tables needs as many entries as kCylinderSegments, whose size levels uses
// for them all.
constexpr int kCoinSegments[] = {28, 14, 8, 6, 4};
constexpr int kWheelSegments[] = {24, 12, 8, 6, 4};
constexpr float kSpokesGoBelowPixels = 6;

float outline_error(int segments) { return 1 - std::cos(kPi / static_cast<float>(segments)); }

// Null for the sphere too, which has a table of its own, so callers must test for it separately.
const int* segments_of(const std::string& name) {
    if (name == "cylinder") return kCylinderSegments;
    if (name == "coin") return kCoinSegments;
    if (name == "wheel") return kWheelSegments;
    return nullptr;
}

Triangles make_wheel(int level) {
    Triangles m;
    cylinder(m, 0.5f, 0.2f, 0, kWheelSegments[level]);
    if (level > 0) return m;
    for (int k = 0; k < 5; ++k) {
        const float angle = 2 * kPi * static_cast<float>(k) / 5;
        // Each bar runs through the hub, so five of them show ten arms 36 degrees apart. They span
        // 0.195 to 0.235 along the axle, sunk slightly into the cap at 0.2 and standing 0.035
        // proud of it.
        for (float side : {-1.f, 1.f}) box(m, {side * 0.215f, 0, 0}, {0.02f, 0.05f, 0.32f}, angle);
    }
    return m;
}

// Each triangle turned to face the way its vertices' normals do, then the shared vertices
// merged into indices.
Mesh index(const Triangles& tris) {
    Mesh out;
    // Vertices merge only when position and normal are exactly equal. Indices have 16 bits, so a
    // shape may have at most 65536 distinct vertices; the full sphere stays within 13 x 21 = 273.
    std::map<std::tuple<float, float, float, float, float, float>, std::uint16_t> seen;
    auto add = [&](const MeshVertex& v) {
        const auto key = std::make_tuple(v.position.x, v.position.y, v.position.z, v.normal.x,
                                         v.normal.y, v.normal.z);
        auto [it, fresh] = seen.try_emplace(key, static_cast<std::uint16_t>(out.vertices.size()));
        if (fresh) {
            out.vertices.push_back(v);
            out.radius = std::max(out.radius, glm::length(v.position));
        }
        out.indices.push_back(it->second);
    };
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        const MeshVertex &a = tris[i], &b = tris[i + 1], &c = tris[i + 2];
        const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        // The cross product points to the side from which the triangle is seen counter-clockwise.
        // If that is against the summed normals, swapping b and c reverses it.
        if (glm::dot(face, a.normal + b.normal + c.normal) >= 0) {
            add(a);
            add(b);
            add(c);
        } else {
            add(a);
            add(c);
            add(b);
        }
    }
    return out;
}

}  // namespace

int MeshBuilder::levels(const std::string& name) {
    if (name == "sphere") return static_cast<int>(std::size(kSphereLevels));
    return segments_of(name) ? static_cast<int>(std::size(kCylinderSegments)) : 1;
}

// Keeps the last level that passes, which is the coarsest. A cylinder 10 pixels in radius gets
// level 1: 12 segments are off by 0.34 pixels, but 8 by 0.76. A wheel of that size stays at level
// 0 for its spokes.
int MeshBuilder::level_for(const std::string& name, float screen_radius) {
    const int* segments = segments_of(name);
    if (name != "sphere" && !segments) return 0;
    int level = 0;
    for (int l = 1; l < levels(name); ++l) {
        const float error = segments ? outline_error(segments[l]) : kSphereLevels[l].outline_error;
        if (error * screen_radius > kMaxOutlineErrorPixels) continue;
        if (name == "wheel" && screen_radius > kSpokesGoBelowPixels) continue;
        level = l;
    }
    return level;
}

float MeshBuilder::round_radius(const std::string& name, const glm::mat3& linear) {
    // The round outline lies across the axis the shape is turned about.
    if (name == "cylinder" || name == "coin")
        return 0.5f * std::max(glm::length(linear[0]), glm::length(linear[2]));
    // The axle is x, so the y and z columns scale the outline, and the longer decides: lengths 0.6
    // and 0.8 give 0.5 x 0.8 = 0.4.
    if (name == "wheel") return 0.5f * std::max(glm::length(linear[1]), glm::length(linear[2]));
    return 0;
}

Mesh MeshBuilder::build(const std::string& name, int level) {
    Triangles m;
    bool solid = true;
    float half_extent = 0;
    // Keeps the table lookups below in range; a shape with a single level always gets 0.
    level = std::clamp(level, 0, levels(name) - 1);
    if (name == "cylinder") {
        cylinder(m, 0.5f, 1.0f, 1, kCylinderSegments[level]);
    } else if (name == "sphere") {
        m = make_sphere(level);
    } else if (name == "plane") {
        quad(m, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {0, 1, 0});
        solid = false;
        half_extent = 5;
    } else if (name == "wheel") {
        m = make_wheel(level);
    } else if (name == "ramp") {
        m = make_ramp();
    } else if (name == "coin") {
        cylinder(m, 0.5f, 0.05f, 2, kCoinSegments[level]);
    } else if (name == "arrow") {
        m = make_arrow();
    } else if (name == "quad") {
        quad(m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1});
        solid = false;
    } else {
        box(m, {0, 0, 0}, {0.5f, 0.5f, 0.5f});
        half_extent = 0.5f;
    }
    // index fills in only the vertices, indices and radius, so the other two fields are set
    // afterwards.
    Mesh out = index(m);
    out.solid = solid;
    out.half_extent = half_extent;
    return out;
}

}  // namespace qv::window
