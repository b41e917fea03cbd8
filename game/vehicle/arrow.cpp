#include "game/vehicle/arrow.h"

#include <cmath>

#include "engine/scene/object.h"
#include "engine/scene/transform.h"

namespace qv::game {

void Arrow::update() {
    Object* goal = destination.get();
    Object* shown = arrow.get();
    if (!goal || !shown) return;
    Vec3 d = goal->transform().position() - transform().position();
    // The heading of a look along d with the world's up as reference; a goal straight above or
    // below (or right here) has no heading, and the arrow keeps the one it has, made level.
    float heading = shown->transform().euler_angles().y;
    if (std::hypot(d.x, d.z) > 1e-6f) heading = wrap_degrees(glm::degrees(std::atan2(d.x, d.z)));
    shown->transform().set_euler_angles({0, heading, 0});
}

void Arrow::bind(Binder<Arrow>& b) {
    b.field("destination", &Arrow::destination).field("arrow", &Arrow::arrow);
}
QV_COMPONENT(Arrow);

}  // namespace qv::game
