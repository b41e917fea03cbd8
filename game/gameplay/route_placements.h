/*
 * Turns coordinates and prefab names into the values the route code writes out: numbers are
 * rounded first, then go into a JSON point or a Placement, and a list of placements becomes one
 * named JSON object.
 */
#pragma once

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/placement.h"
#include "engine/scene/registry.h"

// How the route builder writes what it lays: prefab instances at rounded positions, and groups
// of them (the level's "Road", "Town", "Coins" ...).
namespace qv::game::route_detail {

inline double round_to(double v, double unit) {
    // Halves go away from zero, and unit must not be 0: 2.3456 with unit 0.001 is 2346 steps, so
    // about 2.346.
    return std::round(v / unit) * unit;
}

using Vec = std::array<double, 3>;

// The scenery passes yaws in degrees and scales through this too, not only positions.
inline Vec vec(double x, double y, double z, double unit = 0.001) {
    return {round_to(x, unit), round_to(y, unit), round_to(z, unit)};
}

inline nlohmann::json line_point(double x, double y, double z) {
    nlohmann::json out(nlohmann::json::value_t::array);
    auto& a = out.get_ref<nlohmann::json::array_t&>();
    a.reserve(3);
    for (double v : vec(x, y, z, 0.01)) a.emplace_back(v);
    return out;
}

inline Placement instance(const char* prefab, std::string name, Vec position,
                   std::optional<Vec> rotation = std::nullopt,
                   std::optional<Vec> scale = std::nullopt) {
    Placement p;
    p.prefab = prefab;
    p.name = std::move(name);
    p.position = position;
    p.rotation = rotation;
    p.scale = scale;
    return p;
}

// Works on its own copy of the placement and returns that, so calls can be nested round
// instance().
inline Placement recoloured(Placement p, const char* child, const char* material) {
    p.recolour_child = child;
    p.recolour_material = material;
    return p;
}

// {"name": name, "children": [the instances]}
inline nlohmann::json group(const char* name, const std::vector<Placement>& children,
                            const GenerateContext& ctx) {
    nlohmann::json out(nlohmann::json::value_t::object);
    out["name"] = name;
    place(out, children, ctx);
    return out;
}


}  // namespace qv::game::route_detail
