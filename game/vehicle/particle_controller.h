#pragma once

#include <string_view>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// Replaces one particle effect by another when the player drives into its trigger volume.
class ParticleController : public qv::Component {
public:
    static constexpr std::string_view kPlayerTag = "Player";

    qv::Ref<qv::Object> FirstParticle;   // shown before the player arrives
    qv::Ref<qv::Object> SecondParticle;  // shown after

    void on_trigger_enter(qv::Collider& other) override;

    static void bind(qv::Binder<ParticleController>& b);
};

}  // namespace qv::game
