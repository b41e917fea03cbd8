#pragma once

#include <string>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv {
class Text;
}

namespace qv::game {

// A level's own objective, for a level whose task is not the scene's (a chase): when the level
// is shown, the objective panel's label says `text`, and its typewriter types that instead.
class LevelObjective : public qv::Component {
public:
    qv::Ref<qv::Text> ObjectiveText;
    std::string text;

    void on_enable() override;

    static void bind(qv::Binder<LevelObjective>& b);
};

}  // namespace qv::game
