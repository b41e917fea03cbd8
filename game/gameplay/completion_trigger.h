#pragma once

#include <string_view>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "game/progress/keys.h"

namespace qv::game {

// What the three completion triggers share: the goal of a level. The first entry of any
// collider wins the level once; the completion panel and the next-level countdown follow after
// the mode's delay. Each mode's trigger (LevelWin, LevelWinSecond, LevelWinThird) supplies only
// its values.
class CompletionTrigger : public qv::Component {
public:
    qv::Ref<qv::Object> YouWinPanel;
    qv::Ref<qv::Object> MainPanel;
    qv::Ref<qv::Object> carController;

    void on_trigger_enter(qv::Collider& other) override;

    void GameWon();
    void ShowMainPanel();

    bool won() const { return gamewon; }

    // Bound by each mode's trigger through Binder::inherit.
    static void bind(qv::Binder<CompletionTrigger>& b);

protected:
    struct Mode {
        IntKey levels_unlocked;
        std::string_view label;
        double panel_delay;
        bool bottom_right_rectangle;  // the completion panel's rectangle placement
    };
    virtual Mode mode() const = 0;
    // LevelWin keeps the count it read; the others do not.
    virtual void remember_unlocked(int) {}

private:
    void drive_car(bool on);

    bool gamewon = false;
};

}  // namespace qv::game
