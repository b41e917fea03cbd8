#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/registry.h"

namespace qv {

// A prefab instance a generator places: what {"prefab", "name", "position", "rotation",
// "scale"} say, and at most one child's MeshRenderer material, which
// {"overrides": {CHILD: {"components": [{"type": "MeshRenderer", "material": M}]}}} says.
struct Placement {
    std::string prefab;
    std::string name;
    std::array<double, 3> position{};
    std::optional<std::array<double, 3>> rotation, scale;
    std::string recolour_child, recolour_material;  // both set, or neither
};

// Adds the instances to group's "children". A level places a thousand of them, and as JSON
// objects each was a dozen allocations to write, to walk and to free; so when ctx.compact is set
// (the loader) they are kept as one compact list, which no JSON text can hold, and which the
// loader builds from directly. Anywhere else the objects themselves are written, as the loader
// also writes them wherever a list must be looked into as JSON (placement_objects).
void place(nlohmann::json& group, const std::vector<Placement>& items, const GenerateContext& ctx);

// Whether a "children" value is such a compact list.
bool is_placement_list(const nlohmann::json& children);
// The instances of a compact list, in order.
std::vector<Placement> read_placements(const nlohmann::json& children);
// The instances of a compact list one at a time, each read into the same Placement: a level's
// builder reads a thousand of them. A list that ends part way through an entry is a SceneError.
class PlacementReader {
public:
    explicit PlacementReader(const nlohmann::json& children);
    bool next(Placement& p);

private:
    void need(std::size_t n) const;
    void text(std::string& out);
    void vec(std::array<double, 3>& out);
    const std::uint8_t* at_;
    const std::uint8_t* end_;
};
// The JSON object an instance stands for.
nlohmann::json placement_object(const Placement& p);
// The compact list as the JSON list of objects it stands for.
nlohmann::json placement_objects(const nlohmann::json& children);

}  // namespace qv
