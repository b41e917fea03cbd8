#pragma once

#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// A trigger volume that, on every entry, shows a particle effect and switches cameras; a
// vehicle tagged "Caravan" is frozen where it is and, 12 seconds of scaled time after each of
// its entries, the object sets are swapped.
class Object_Activate_Deactivate : public qv::Component {
public:
    static constexpr std::string_view kCaravanTag = "Caravan";
    static constexpr double kSwapDelay = 12;

    std::vector<qv::Ref<qv::Object>> ActivateObjects;
    std::vector<qv::Ref<qv::Object>> DeactivateObject;
    qv::Ref<qv::Object> Particle;
    qv::Ref<qv::Object> CameraAct;     // switched on by the trigger
    qv::Ref<qv::Object> CameraActTwo;  // switched off by the trigger

    void on_trigger_enter(qv::Collider& other) override;

    void ParticleActivate();
    void CameraActivate();
    void ObjectActivateDeactivate();

    static void bind(qv::Binder<Object_Activate_Deactivate>& b);
};

}  // namespace qv::game
