#pragma once

#include "game/gameplay/completion_trigger.h"

namespace qv::game {

// The goal of a level of mode number 2.
class LevelWinSecond : public CompletionTrigger {
public:
    static void bind(qv::Binder<LevelWinSecond>& b);

protected:
    Mode mode() const override;
};

}  // namespace qv::game
