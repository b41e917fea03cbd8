/*
 * Pulls the route along with the head on each update: the line's point 0 is set first, then the
 * way points are tested in order and gathered up to the furthest one in reach.
 */
#include "game/vehicle/trail_manager.h"

#include "engine/scene/object.h"
#include "engine/scene/transform.h"

namespace qv::game {

void TrailManager::update() {
    Object* head = PlayerNavigationHead.get();
    if (!head) return;
    const Vec3 at = head->transform().position();
    if (LineRenderer* line = Trail.get()) line->set_world_position(0, at);

    // In order, so a later way point is measured after the earlier ones have moved.
    for (std::size_t i = 1; i < Points.size(); ++i) {
        Object* point = Points[i].get();
        if (!point || glm::distance(at, point->transform().position()) > kReachDistance) continue;
        // Starts at entry 0, which is never tested itself: with entry 3 in reach, entries 0 to 3
        // all land on the head.
        for (std::size_t j = 0; j <= i; ++j)
            if (Object* passed = Points[j].get()) passed->transform().set_position(at);
    }
}

void TrailManager::bind(Binder<TrailManager>& b) {
    b.field("Trail", &TrailManager::Trail)
        .field("PlayerNavigationHead", &TrailManager::PlayerNavigationHead)
        .field("Points", &TrailManager::Points);
}
QV_COMPONENT(TrailManager);

}  // namespace qv::game
