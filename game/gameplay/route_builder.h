#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// One stretch of a level's route: ["straight", metres] or ["turn", degrees, radius], where a
// positive turn goes right.
struct RouteSegment {
    bool turn = false;
    float length = 0;   // straight: metres
    float degrees = 0;  // turn
    float radius = 0;   // turn
};

// A level's road, written from its route when the level is loaded: the road pieces and centre
// dashes, the barriers on both sides with a wall behind the start and past the goal, the town
// along the verges (trees, street lights, houses, kept clear of the road), the coins, the way
// points with the trail that follows them, and the level's "Goal" put at the route's end unless
// the file places it. The route starts at the level's origin heading +z.
class RouteBuilder : public qv::Component {
public:
    static constexpr float kDefaultWidth = 12.0f;

    std::vector<RouteSegment> route;
    float width = kDefaultWidth;
    int seed = 0;  // varies the town, not the road

    static void bind(qv::Binder<RouteBuilder>& b);
};

}  // namespace qv::game

namespace qv {
template <>
struct FieldCodec<game::RouteSegment> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, game::RouteSegment& out);
};
QV_FIELD_TYPE_NAME(game::RouteSegment, "route segment");
}  // namespace qv
