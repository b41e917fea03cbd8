#pragma once

#include <vector>

#include "engine/scene/placement.h"
#include "game/gameplay/route_shape.h"

namespace qv::game::route_detail {

// The town, the farms or the park along the road (the builder's `scenery`), kept clear of the
// road and of the side streets, varied by its `seed`: added to `town`.
void lay_scenery(const RouteBuilder& b, const Trace& t, std::vector<Placement>& town);

}  // namespace qv::game::route_detail
