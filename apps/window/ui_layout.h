#pragma once

#include "engine/ui/ui_layout.h"

// The window draws and hit-tests the engine's layout.
namespace qv::window {
using qv::ScreenInsets;
using qv::UiElement;
using qv::UiLayout;
using qv::UiRect;
}  // namespace qv::window
