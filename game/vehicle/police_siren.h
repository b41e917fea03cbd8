#pragma once

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// Alternates a red and a blue light object every `waittime` seconds of scaled time, from scene
// start until the object is hidden. For the first `waittime` both keep their authored state.
class PoliceSiren : public qv::Component {
public:
    qv::Ref<qv::Object> redlight;
    qv::Ref<qv::Object> bluelight;
    float waittime = 0.2f;

    void start() override;

    static void bind(qv::Binder<PoliceSiren>& b);

private:
    qv::Routine Flash();
};

}  // namespace qv::game
