#pragma once

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// Swaps the main-menu panel for the close-up camera when the displayed car is tapped, and back.
// It keeps no state: the last button pressed wins.
class CameraController : public qv::Component {
public:
    qv::Ref<qv::Object> mainMenuPanel;
    qv::Ref<qv::Object> newCamera;

    void OnCarClicked();
    void OnBackButtonClicked();

    static void bind(qv::Binder<CameraController>& b);
};

}  // namespace qv::game
