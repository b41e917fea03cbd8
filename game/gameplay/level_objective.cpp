#include "game/gameplay/level_objective.h"

#include "engine/scene/object.h"
#include "engine/ui/ui.h"
#include "game/ui/typewriter_ui.h"

namespace qv::game {

void LevelObjective::on_enable() {
    Text* label = ObjectiveText.get();
    if (!label) return;
    label->text = text;
    // The level is shown as its scene starts, before or after the typewriter has taken the
    // scene's text; once it has, it must take this one again.
    if (auto* typing = label->object().get_component<typewriterUI>()) typing->Retype();
}

void LevelObjective::bind(Binder<LevelObjective>& b) {
    b.field("ObjectiveText", &LevelObjective::ObjectiveText).field("text", &LevelObjective::text);
}
QV_COMPONENT(LevelObjective);

}  // namespace qv::game
