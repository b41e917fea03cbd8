#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// The simpler pause of scenes whose pause panel is wired to it instead of the level manager.
// It only moves the time scale between exactly 1 and exactly 0, so a scene running slowed down
// keeps its own speed across a pause.
class LevelPauseScript : public qv::Component {
public:
    qv::Ref<qv::Object> PauseMenu;
    std::vector<qv::Ref<qv::Object>> Obj_Button;

    void PauseMenuFun();
    void ResumeMenuFun();
    void ObjectivePanel();
    void QuitFunction();

    static void bind(qv::Binder<LevelPauseScript>& b);
};

}  // namespace qv::game
