#pragma once

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// A switch point: the player's car drives in, and control passes to another car of the level,
// which must then reach the goal. The first collider of any kind disarms it.
class CarSwitch : public qv::Component {
public:
    static constexpr double kHandOverSeconds = 3.0;

    qv::Ref<qv::Object> Car;
    qv::Ref<qv::Object> FinishTrigger;

    void on_trigger_enter(qv::Collider& other) override;

    void ShiftingControls();

    static void bind(qv::Binder<CarSwitch>& b);
};

}  // namespace qv::game
