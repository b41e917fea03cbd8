#pragma once

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// A car on the run, beside its `CarFollower` (which takes the level's `Route` when it names no
// points): it waits until the player sets off, then flees along the road at up to `speedKmh`,
// easing off when the player falls more than `lead` metres behind so that the chase stays a
// chase, and is cornered at the road's end. The level's goal rides on it as a child, so
// catching it is reaching the goal; once the player no longer drives (the win stops the car, or
// hides it) the fugitive stops.
class Fugitive : public qv::Component {
public:
    float speedKmh = 80;
    float lead = 35;  // metres it likes to keep ahead of the player

    bool fleeing() const { return fleeing_; }

    void start() override;
    void update() override;

    static void bind(qv::Binder<Fugitive>& b);

private:
    qv::Ref<qv::Object> player_;
    Vec3 player_start_{0, 0, 0};
    bool fleeing_ = false;
};

}  // namespace qv::game
