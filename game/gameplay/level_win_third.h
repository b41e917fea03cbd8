#pragma once

#include "game/gameplay/completion_trigger.h"

namespace qv::game {

// The goal of a level of mode number 3.
class LevelWinThird : public CompletionTrigger {
public:
    static void bind(qv::Binder<LevelWinThird>& b);

protected:
    Mode mode() const override;
};

}  // namespace qv::game
