/*
 * Polls on each update whether an item is worn and matches its mark's visibility to that; a live
 * `worn` object takes precedence over the stored string.
 */
#include "game/menu/worn_mark.h"

#include "engine/prefs/preferences.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv::game {

void WornMark::update() {
    Object* m = mark.get();
    if (!m) return;
    // Remains false, hiding the mark, when there is neither a `worn` object nor a key.
    bool wearing = false;
    if (Object* w = worn.get())
        wearing = w->active_in_hierarchy();
    else if (!key.empty())
        wearing = runtime().prefs().get_string(key, fallback) == value;
    if (m->active_self() != wearing) m->set_active(wearing);
}

void WornMark::bind(Binder<WornMark>& b) {
    b.field("key", &WornMark::key)
        .field("value", &WornMark::value)
        .field("fallback", &WornMark::fallback)
        .field("worn", &WornMark::worn)
        .field("mark", &WornMark::mark);
}
QV_COMPONENT(WornMark);

}  // namespace qv::game
