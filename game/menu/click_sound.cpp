#include "game/menu/click_sound.h"

#include "engine/scene/object.h"
#include "engine/ui/ui.h"
#include "game/menu/main_menu_handler.h"

namespace qv::game {

void ClickSound::awake() {
    Button* button = object().get_component<Button>();
    if (!button) return;
    // The listener lives with the button, and the button with this component's object.
    button->add_listener([this] {
        if (MainMenuHandler* m = menu.get()) m->clickSound(clip);
    });
}

void ClickSound::bind(Binder<ClickSound>& b) {
    b.field("menu", &ClickSound::menu).field("clip", &ClickSound::clip);
}
QV_COMPONENT(ClickSound);

}  // namespace qv::game
