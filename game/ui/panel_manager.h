#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/scene/assets.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// Keeps one of its panels shown and changes to another by shrinking the current one to nothing
// and growing the new one from nothing, each half `transitionSpeed` seconds of scaled time along
// `transitionCurve`. A curve with no keys is the straight line from (0, 0) to (1, 1), the default.
class PanelManager : public qv::Component {
public:
    std::vector<qv::Ref<qv::Object>> panels;  // panel 0 is shown first
    float transitionSpeed = 0.5f;             // seconds of each half
    qv::AnimationCurve transitionCurve;
    int currentPanelIndex = 0;

    void start() override;

    // A request during a change is neither refused nor queued: a second change runs alongside,
    // each acting on whatever panel is current at each of its steps.
    void SwitchPanel(int panelIndex);

    static void bind(qv::Binder<PanelManager>& b);

private:
    qv::Routine Change(int panelIndex);
    float blend(float progress) const;
    qv::Object* current() const;
};

}  // namespace qv::game
