#include "apps/window/mesh_builder.h"

#include <algorithm>
#include <cmath>

namespace qv::window {

namespace {

constexpr float kPi = 3.14159265358979f;

using Mesh = std::vector<MeshVertex>;

void tri(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 n) {
    m.push_back({a, n});
    m.push_back({b, n});
    m.push_back({c, n});
}

void quad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    tri(m, a, b, c, n);
    tri(m, a, c, d, n);
}

// A box of half sizes `h` about `c`, turned by `angle` radians about x.
void box(Mesh& m, Vec3 c, Vec3 h, float angle = 0) {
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
void cylinder(Mesh& m, float radius, float half, int axis, int segments = 24) {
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

Mesh make_sphere() {
    Mesh m;
    const int rings = 12, segments = 20;
    auto at = [&](int r, int s) {
        const float th = kPi * static_cast<float>(r) / rings;
        const float ph = 2 * kPi * static_cast<float>(s) / segments;
        return Vec3{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const Vec3 a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
            for (Vec3 v : {a, b, c, a, c, d}) m.push_back({v * 0.5f, v});
        }
    return m;
}

Mesh make_ramp() {
    Mesh m;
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

Mesh make_arrow() {
    Mesh m;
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
        quad(m, at(outline[0]), at(outline[1]), at(outline[2]), at(outline[6]), n);
        tri(m, at(outline[3]), at(outline[4]), at(outline[5]), n);
    }
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const auto a = outline[i], b = outline[(i + 1) % outline.size()];
        const glm::vec2 edge = b - a;
        const Vec3 n = glm::normalize(Vec3{edge.y, 0, -edge.x});
        quad(m, bottom(a), bottom(b), top(b), top(a), n);
    }
    return m;
}

Mesh make_wheel() {
    Mesh m;
    cylinder(m, 0.5f, 0.2f, 0, 24);
    for (int k = 0; k < 5; ++k) {
        const float angle = 2 * kPi * static_cast<float>(k) / 5;
        for (float side : {-1.f, 1.f}) box(m, {side * 0.215f, 0, 0}, {0.02f, 0.05f, 0.32f}, angle);
    }
    return m;
}

}  // namespace

const std::vector<std::string>& MeshBuilder::names() {
    static const std::vector<std::string> list{"box",  "cylinder", "sphere", "plane", "wheel",
                                               "ramp", "coin",     "arrow",  "quad"};
    return list;
}

bool MeshBuilder::known(const std::string& name) {
    const auto& n = names();
    return std::find(n.begin(), n.end(), name) != n.end();
}

std::vector<MeshVertex> MeshBuilder::build(const std::string& name) {
    Mesh m;
    if (name == "cylinder") {
        cylinder(m, 0.5f, 1.0f, 1);
    } else if (name == "sphere") {
        m = make_sphere();
    } else if (name == "plane") {
        quad(m, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {0, 1, 0});
    } else if (name == "wheel") {
        m = make_wheel();
    } else if (name == "ramp") {
        m = make_ramp();
    } else if (name == "coin") {
        cylinder(m, 0.5f, 0.05f, 2, 28);
    } else if (name == "arrow") {
        m = make_arrow();
    } else if (name == "quad") {
        quad(m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1});
    } else {
        box(m, {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    }
    return m;
}

}  // namespace qv::window
