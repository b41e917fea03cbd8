#pragma once

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv {
class RigidBody;
}

namespace qv::game {

// Puts its own car back at a spawn point, upright and at rest.
class CarResetFix : public qv::Component {
public:
    qv::Ref<qv::Object> spawnPoint;
    float respawnHeight = 5.0f;

    void start() override;

    void ResetCar();

    static void bind(qv::Binder<CarResetFix>& b);

private:
    qv::Ref<qv::RigidBody> carRigidbody;
};

}  // namespace qv::game
