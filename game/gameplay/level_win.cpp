/*
 * Supplies the shared completion trigger with mode 1's unlock key, name and settings, and binds
 * the remembered count.
 */
#include "game/gameplay/level_win.h"

namespace qv::game {

CompletionTrigger::Mode LevelWin::mode() const {
    return {keys::LevelsUnlocked1, "Mode1", 7.0, true};
}

void LevelWin::bind(Binder<LevelWin>& b) {
    b.inherit<CompletionTrigger>().field("levelsUnlocked1", &LevelWin::levelsUnlocked1);
}
QV_COMPONENT(LevelWin);

}  // namespace qv::game
