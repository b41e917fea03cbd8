/*
 * Polls the panels on each update and deactivates its own object when none is active, as with an
 * empty list.
 */
#include "game/ui/close_with.h"

#include "engine/scene/object.h"

namespace qv::game {

void CloseWith::update() {
    for (const auto& p : panels)
        if (Object* o = p.get(); o && o->active_in_hierarchy()) return;
    object().set_active(false);
}

void CloseWith::bind(Binder<CloseWith>& b) {
    b.field("panels", &CloseWith::panels);
}
QV_COMPONENT(CloseWith);

}  // namespace qv::game
