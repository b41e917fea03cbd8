#pragma once

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// Shows or hides one object from a button or an animation event.
class StuntControllerEnabler : public qv::Component {
public:
    qv::Ref<qv::Object> objectToActivate;

    void ActivateObject();
    void DeactivateObject();

    static void bind(qv::Binder<StuntControllerEnabler>& b);
};

}  // namespace qv::game
