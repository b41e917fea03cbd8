#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// One stretch of a level's route:
//   ["straight", metres] or ["straight", metres, rise]      rise: metres up (down if negative)
//   ["turn", degrees, radius] or ["turn", degrees, radius, rise]   a positive turn goes right
//   ["junction", degrees] or ["junction", degrees, metres]  a crossroads the route leaves ahead
//                                                           (0), right (90) or left (-90); the
//                                                           other arms are side streets
//   ["gap", metres]                                         a jump: a kicker, then no road
struct RouteSegment {
    enum class Kind { Straight, Turn, Junction, Gap };
    Kind kind = Kind::Straight;
    float length = 0;   // straight, gap: metres; junction: its side streets' metres
    float degrees = 0;  // turn, junction
    float radius = 0;   // turn
    float rise = 0;     // straight, turn
};

// A level's road, written from its route when the level is loaded: the road pieces and centre
// dashes (on decks where the road is above the ground), barriers only where the road is raised
// (on the ground the player steers round a bend, no wall does) with a wall behind the start and
// past the goal, side streets at the junctions, a kicker and a walled
// drop at each gap, the scenery along the verges (a town, farms or a stunt park, kept clear of
// the road), the coins, the way points with the trail that follows them, and the level's "Goal"
// put at the route's end unless the file places it. The route starts at the level's origin on
// the ground heading +z.
class RouteBuilder : public qv::Component {
public:
    static constexpr float kDefaultWidth = 12.0f;

    std::vector<RouteSegment> route;
    float width = kDefaultWidth;
    int seed = 0;                   // varies the scenery, not the road
    std::string scenery = "city";   // "city", "country" or "park"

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
