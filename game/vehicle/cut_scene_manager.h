#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// A cut-scene of four shots: shows its first object when the scene starts and moves on to the
// next every `delayTime` seconds of scaled time; the fourth stays shown. Later entries are
// never used, and a list of fewer than four is refused when the scene loads.
class CutSceneManager : public qv::Component {
public:
    static constexpr int kShots = 4;

    std::vector<qv::Ref<qv::Object>> objects;
    float delayTime = 2;
    int currentObjectIndex = 0;

    void start() override;

    static void bind(qv::Binder<CutSceneManager>& b);

private:
    qv::Routine Steps();
    void show(int index, bool on);
};

}  // namespace qv::game
