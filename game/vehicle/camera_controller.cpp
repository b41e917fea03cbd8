/*
 * Shows one of two objects and hides the other; each handler sets both, so a repeated press
 * changes nothing and neither handler depends on the other having run first.
 */
#include "game/vehicle/camera_controller.h"

namespace qv::game {

void CameraController::OnCarClicked() {
    show(mainMenuPanel, false);
    show(newCamera, true);
}

void CameraController::OnBackButtonClicked() {
    show(mainMenuPanel, true);
    show(newCamera, false);
}

void CameraController::bind(Binder<CameraController>& b) {
    b.field("mainMenuPanel", &CameraController::mainMenuPanel)
        .field("newCamera", &CameraController::newCamera)
        .op("OnCarClicked", &CameraController::OnCarClicked)
        .op("OnBackButtonClicked", &CameraController::OnBackButtonClicked);
}
QV_COMPONENT(CameraController);

}  // namespace qv::game
