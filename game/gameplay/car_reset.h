#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv {
class RigidBody;
}

namespace qv::game {

// Lifts a list of cars to a fixed height, where they stand still and fall back onto the road.
class CarReset : public qv::Component {
public:
    std::vector<qv::Ref<qv::Object>> carTransforms;
    float resetHeight = 50.0f;

    void start() override;

    void ResetCarsPosition();

    static void bind(qv::Binder<CarReset>& b);

private:
    std::vector<qv::Ref<qv::RigidBody>> carRigidbodies;
};

}  // namespace qv::game
