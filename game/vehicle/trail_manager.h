#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/render/render.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// Pins the start of the route line to the player's navigation head and gathers the route's
// way points onto the head as the player reaches them: coming within 5 units of a way point
// passes it and every way point before it.
class TrailManager : public qv::Component {
public:
    static constexpr float kReachDistance = 5;

    qv::Ref<qv::LineRenderer> Trail;  // only its point 0 is driven here
    qv::Ref<qv::Object> PlayerNavigationHead;
    std::vector<qv::Ref<qv::Object>> Points;  // entry 0 is the start

    void update() override;

    static void bind(qv::Binder<TrailManager>& b);
};

}  // namespace qv::game
