#include "game/gameplay/fugitive.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/car_controller.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "game/vehicle/car_follower.h"

namespace qv::game {

namespace {

// Slowing planned for the road's end, m/s^2, and how far short of it the car stops.
constexpr float kCornerDecel = 4;
constexpr float kCornerRoom = 8;
// How far the player's car must move before the chase is on.
constexpr float kSetOff = 3;

}  // namespace

void Fugitive::start() {
    Object* level = object().parent();
    if (!level) return;
    level->walk([&](Object& o) {
        if (player_.get() || &o == &object()) return;
        if (auto* c = o.get_component<CarController>(); c && c->driven()) player_ = o.ref();
    });
    if (const Object* p = player_.get()) player_start_ = p->transform().position();
}

void Fugitive::update() {
    auto* follower = object().get_component<CarFollower>();
    if (!follower) return;
    const Object* player = player_.get();
    const auto* chaser = player ? player->get_component<CarController>() : nullptr;
    const bool chasing = chaser && chaser->driven() && player->active_in_hierarchy();
    const Vec3 me = object().transform().position();
    if (!fleeing_ && chasing) {
        const Vec3 at = player->transform().position();
        fleeing_ = glm::length(at - player_start_) > kSetOff || glm::length(at - me) < lead;
    }
    if (!fleeing_ || !chasing) {
        follower->set_limit(0);
        return;
    }
    const float top = speedKmh / 3.6f;
    const float behind = glm::length(player->transform().position() - me);
    // Full speed while the player is close; half as the player drops back to three leads.
    const float share = std::clamp(1 - 0.5f * (behind - lead) / (2 * lead), 0.5f, 1.f);
    const float to_end = follower->pilot().remaining() - kCornerRoom;
    const float cornered = std::sqrt(2 * kCornerDecel * std::max(0.f, to_end));
    follower->set_limit(std::min(top * share, cornered));
}

void Fugitive::bind(Binder<Fugitive>& b) {
    b.field("speedKmh", &Fugitive::speedKmh).field("lead", &Fugitive::lead).validate(
        [](Fugitive& s) -> std::string {
            if (!(s.speedKmh > 0 && s.speedKmh <= 200)) return "speedKmh: above 0, at most 200";
            if (!(s.lead > 0)) return "lead: metres, above 0";
            return {};
        });
}
QV_COMPONENT(Fugitive);

}  // namespace qv::game
