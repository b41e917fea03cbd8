#pragma once

#include "engine/core/handle.h"
#include "engine/scene/assets.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

class MainMenuHandler;

// A menu button's click: every tap its Button takes plays `clip` through the menu's click source
// (MainMenuHandler::clickSound), after the button's own bindings. The menu's button prefabs carry
// it, so no button's taps have to remember the sound.
class ClickSound : public qv::Component {
public:
    qv::Ref<MainMenuHandler> menu;
    qv::AudioClipRef clip;

    void awake() override;

    static void bind(qv::Binder<ClickSound>& b);
};

}  // namespace qv::game
