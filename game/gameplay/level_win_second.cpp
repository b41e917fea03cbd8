/*
 * Supplies the shared completion trigger with mode 2's unlock key, name and settings, adding no
 * fields.
 */
#include "game/gameplay/level_win_second.h"

namespace qv::game {

CompletionTrigger::Mode LevelWinSecond::mode() const {
    return {keys::LevelsUnlocked2, "Mode2", 6.0, false};
}

void LevelWinSecond::bind(Binder<LevelWinSecond>& b) {
    b.inherit<CompletionTrigger>();
}
QV_COMPONENT(LevelWinSecond);

}  // namespace qv::game
