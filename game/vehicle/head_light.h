#pragma once

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/render/render.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// Blinks the light on its own object: on for `flashDuration`, off for `flashInterval`, in
// scaled time, from scene start until the object is hidden. Content without a light on the
// same object is refused when the scene loads.
class HeadLight : public qv::Component {
public:
    float flashDuration = 0.2f;
    float flashInterval = 2;
    qv::Ref<qv::Light> spotlight;  // found when the scene starts

    void start() override;

    static void bind(qv::Binder<HeadLight>& b);

private:
    qv::Routine Blink();
};

}  // namespace qv::game
