/*
 * Puts a livery on the garage car for trying on, lights its flags and clears those of the others.
 * The Set methods differ only in the materials, flags and countdown number they hand to
 * preview_livery, which may then start that livery's timed ad offer. Several of the HideAllPanels
 * methods are reached through the countdown table, when a won livery is unlocked or restored.
 */
#include "engine/render/render.h"
#include "game/menu/main_menu_handler.h"
#include "game/menu/main_menu_handler_internal.h"

namespace qv::game {

using namespace menu_detail;

// Countdown numbers of the liveries that a rewarded interstitial can unlock; 0 for none.
namespace {
constexpr int kNoCountdown = 0;
}  // namespace

// The countdown withdraws its offer if the livery's lock panel is not showing a frame after it
// starts, and nothing here opens that panel.
void MainMenuHandler::preview_livery(const std::vector<MaterialRef>& materials,
                                     const std::vector<Ref<Object>>& flags, int countdown_k) {
    FlagDisable();
    // An owned livery has no ad to offer.
    if (countdown_k != kNoCountdown && !owns_item_sold_by(this->*countdown(countdown_k).own_panel))
        start_countdown(countdown_k);
    // Entry i of the list dresses body i, and a body that is gone or has no renderer is passed
    // over. The flags come on inside the loop, so with no cars they stay off.
    for (std::size_t i = 0; i < cars.size(); ++i) {
        Object* body = cars[i].get();
        auto* renderer = body ? body->get_component<MeshRenderer>() : nullptr;
        // The scene is refused at load when a material list is shorter than the car bodies.
        if (renderer && i < materials.size()) renderer->material = materials[i];
        show_all(flags, true);
    }
}

void MainMenuHandler::SetUSAMaterial() {
    preview_livery(USAMaterials, UsaFlag, kNoCountdown);
}
void MainMenuHandler::SetUAEMaterial() {
    preview_livery(UAEMaterials, UaeFlag, 1);
}
void MainMenuHandler::SetUKMaterial() {
    preview_livery(UKMaterials, UkFlag, 2);
}
void MainMenuHandler::SetBrazilMaterial() {
    preview_livery(BrazilMaterial, BrazilFlag, 3);
}
void MainMenuHandler::SetItalyMaterial() {
    preview_livery(ItalyMaterial, ItalyFlag, 4);
}
void MainMenuHandler::SetSpainMaterial() {
    preview_livery(SpainMaterial, SpainFlag, 5);
}
void MainMenuHandler::SetNyanMaterial() {
    preview_livery(NiyanCatMaterial, Nyanflag, kNoCountdown);
}
// Countdown 6 belongs to unlock slot index 7, while countdowns 1 to 5 belong to indexes 0 to 4, so
// neither number can be worked out from the other.
void MainMenuHandler::SetUSALiveryMaterial() {
    preview_livery(USALiveryMaterial, CamoFlag, 6);
}

void MainMenuHandler::FlagDisable() {
    for (auto* flags :
         {&UsaFlag, &UaeFlag, &UkFlag, &BrazilFlag, &ItalyFlag, &SpainFlag, &Nyanflag, &CamoFlag})
        show_all(*flags, false);
}

// Spares Brazil, being the hide step of countdown 3. The digits in these names do not follow the
// countdown numbers: countdowns 1 to 6 use 3, 2, 1, 5, 4 and 7.
void MainMenuHandler::HideAllPanels1() {
    for (auto* p : {&UK, &UAE, &Spain, &Italy}) show(*p, false);
}
void MainMenuHandler::HideAllPanels2() {
    for (auto* p : {&Brazil, &UAE, &Spain, &Italy}) show(*p, false);
}
void MainMenuHandler::HideAllPanels3() {
    for (auto* p : {&Brazil, &UK, &Spain, &Italy}) show(*p, false);
}
void MainMenuHandler::HideAllPanels4() {
    for (auto* p : {&Brazil, &UK, &UAE, &Italy}) show(*p, false);
}
void MainMenuHandler::HideAllPanels5() {
    for (auto* p : {&Brazil, &UK, &UAE, &Spain}) show(*p, false);
}
void MainMenuHandler::HideAllPanels6() {
    for (auto* p : {&Italy, &Brazil, &UK, &UAE, &Spain}) show(*p, false);
}
void MainMenuHandler::HideAllPanels7() {
    show(USALIVERY, false);
}

void MainMenuHandler::ExtraSkinDisable() {
    show_all(ExtrasItemDisable, false);
}

void MainMenuHandler::DefaultSkinEnable() {
    show_all(DefaultSkinsEnable, true);
}

}  // namespace qv::game
