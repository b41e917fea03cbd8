/*
 * Switches the visible rims and number plates and hides the add-on panels. Each picker hides its
 * three sets before showing the chosen one, so a picker never leaves two of its sets visible.
 */
#include "game/menu/main_menu_handler.h"
#include "game/menu/main_menu_handler_internal.h"

namespace qv::game {

using namespace menu_detail;

void MainMenuHandler::MainMenuRims(int i) {
    DisableAllTyres();
    const std::vector<Ref<Object>>* sets[] = {&GTRRIMS, &LFARIMS, &F1RIMS};
    // Index 0 picks GTRRIMS, 1 LFARIMS and 2 F1RIMS. Other values, such as -1 or 3, leave the
    // three sets hidden.
    if (i >= 0 && i < 3) show_all(*sets[i], true);
}

void MainMenuHandler::DisableAllTyres() {
    for (auto* set : {&GTRRIMS, &LFARIMS, &F1RIMS}) show_all(*set, false);
}

void MainMenuHandler::MainMenuPlates(int i) {
    DisableAllPlates();
    const std::vector<Ref<Object>>* sets[] = {&USANUMBERPLATE, &UAENUMBERPLATE, &UKNUMBERPLATE};
    if (i >= 0 && i < 3) show_all(*sets[i], true);
}

void MainMenuHandler::DisableAllPlates() {
    for (auto* set : {&USANUMBERPLATE, &UAENUMBERPLATE, &UKNUMBERPLATE}) show_all(*set, false);
}

void MainMenuHandler::HideAllAdOnsPanel() {
    for (auto* group : {&Skins, &Rims, &NumberPlate, &Stickers}) show_all(*group, false);
}

void MainMenuHandler::HideAllPanelsWheels1() {
    show(V1, false);
}

void MainMenuHandler::HideAllPanelsWheels2() {
    show(V2, false);
}

void MainMenuHandler::UAEPLATEDISABLE() {
    show(UAEPLATE, false);
}

void MainMenuHandler::UKPLATEDISABLE() {
    show(UKPLATE, false);
}

}  // namespace qv::game
