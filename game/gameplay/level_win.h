#pragma once

#include "game/gameplay/completion_trigger.h"

namespace qv::game {

// The goal of a level of mode number 1.
class LevelWin : public CompletionTrigger {
public:
    // The unlocked-levels count read at the completion, before it is raised.
    int levelsUnlocked1 = 0;

    static void bind(qv::Binder<LevelWin>& b);

protected:
    Mode mode() const override;
    void remember_unlocked(int count) override { levelsUnlocked1 = count; }
};

}  // namespace qv::game
