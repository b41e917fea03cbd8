/*
 * Supplies the shared completion trigger with mode 3's unlock key, name and settings, adding no
 * fields.
 */
#include "game/gameplay/level_win_third.h"

namespace qv::game {

CompletionTrigger::Mode LevelWinThird::mode() const {
    return {keys::LevelsUnlocked3, "Mode3", 6.0, false};
}

void LevelWinThird::bind(Binder<LevelWinThird>& b) {
    b.inherit<CompletionTrigger>();
}
QV_COMPONENT(LevelWinThird);

}  // namespace qv::game
