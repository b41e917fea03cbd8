/*
 * Connects the menu controller to content by name and checks the content's lists for consistency.
 * bind pairs field and operation names with member pointers, taking the unlock slots' names from
 * the unlock_slots() table, and registers Validate as its last step. Validate reads the filled
 * lists and returns the first problem as a message, or an empty string when it finds none. The
 * livery and level code depends on these checks because it matches separate lists by index.
 */
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/menu/main_menu_handler.h"
#include "game/menu/main_menu_handler_internal.h"

namespace qv::game {

// Pointers to members need no controller object, so no field is read or changed here. Renaming a
// C++ member means changing only the second argument of its line; changing a string also means
// changing the content that uses that name.
void MainMenuHandler::bind(Binder<MainMenuHandler>& b) {
    using M = MainMenuHandler;
    b.field("Taptoplay", &M::Taptoplay);
    b.field("MainMenuLoading", &M::MainMenuLoading);
    b.field("mainmenu", &M::mainmenu);
    b.field("CustomizationPanel", &M::CustomizationPanel);
    b.field("CarSelection", &M::CarSelection);
    b.field("carSelectionCountry", &M::carSelectionCountry);
    b.field("optionmenu", &M::optionmenu);
    b.field("exitmenu", &M::exitmenu);
    b.field("levelselectionmenu", &M::levelselectionmenu);
    b.field("levelselectionCountry", &M::levelselectionCountry);
    b.field("ModeSelection", &M::ModeSelection);
    b.field("StuntMode", &M::StuntMode);
    b.field("Loading", &M::Loading);
    b.field("RateUs", &M::RateUs);
    b.field("TouchControl", &M::TouchControl);
    b.field("SelectState", &M::SelectState);
    b.field("SelectState2", &M::SelectState2);
    b.field("SelectStateCountry", &M::SelectStateCountry);
    b.field("SelectStateCountry2", &M::SelectStateCountry2);
    b.field("SelectStateStunt", &M::SelectStateStunt);
    b.field("SelectStateStunt2", &M::SelectStateStunt2);
    b.field("rateUsPanelRemote", &M::rateUsPanelRemote);
    b.field("CustomizationCamera", &M::CustomizationCamera);
    b.field("MainMenuCamera", &M::MainMenuCamera);
    b.field("NumberPlateCamera", &M::NumberPlateCamera);
    b.field("Extras", &M::Extras);
    b.field("coinText", &M::coinText);
    b.field("coinText2", &M::coinText2);
    // buttons and LockImages are matched by index, as are the sets numbered 2 and 3: opening
    // buttons[4] hides LockImages[4]. Validate refuses counts that differ, so a button added in
    // the content needs a lock image at the same position.
    b.field("buttons", &M::buttons);
    b.field("buttons2", &M::buttons2);
    b.field("buttons3", &M::buttons3);
    b.field("LockImages", &M::LockImages);
    b.field("LockImages2", &M::LockImages2);
    b.field("LockImages3", &M::LockImages3);
    b.field("levelSelectImages", &M::levelSelectImages);
    b.field("levelSelectImages2", &M::levelSelectImages2);
    b.field("levelSelectImagesCountry", &M::levelSelectImagesCountry);
    b.field("levelSelectImagesCountry2", &M::levelSelectImagesCountry2);
    b.field("levelSelectImagesStunt", &M::levelSelectImagesStunt);
    b.field("levelSelectImagesStunt2", &M::levelSelectImagesStunt2);
    b.field("TapToPlayPanel", &M::TapToPlayPanel);
    b.field("StartButton", &M::StartButton);
    // From here to USALIVERY are lock panels that hide_lock_panels closes together with V1, V2,
    // UAEPLATE and UKPLATE. A further lock panel has to join that method's list as well, or it
    // could stay open after the garage is left.
    b.field("UAE", &M::UAE);
    b.field("UK", &M::UK);
    b.field("Brazil", &M::Brazil);
    b.field("Italy", &M::Italy);
    b.field("Spain", &M::Spain);
    b.field("USALIVERY", &M::USALIVERY);
    b.field("DriveButton", &M::DriveButton);
    b.field("DefaultSkinsEnable", &M::DefaultSkinsEnable);
    b.field("ExtrasItemDisable", &M::ExtrasItemDisable);
    b.field("Skins", &M::Skins);
    b.field("Rims", &M::Rims);
    b.field("NumberPlate", &M::NumberPlate);
    b.field("Stickers", &M::Stickers);
    b.field("V1", &M::V1);
    b.field("V2", &M::V2);
    b.field("UAEPLATE", &M::UAEPLATE);
    b.field("UKPLATE", &M::UKPLATE);
    // The unlock slots' fields, in the order the class declares them.
    for (const UnlockSlot& s : unlock_slots()) b.field(s.price_field, s.price);
    // The first lock object is the one look_owned tests: while it is shown, the item counts as not
    // owned. Swapping the two names here would change which look the player keeps on leaving the
    // garage.
    for (const UnlockSlot& s : unlock_slots())
        b.field(s.lock_field, s.lock).field(s.lock2_field, s.lock2);
    // RestorePurchases looks up this item name in the unlock registry, so an unlock recorded under
    // an old name is not found after the name changes.
    for (const UnlockSlot& s : unlock_slots()) b.field(s.item_field, s.item);
    b.field("NotEnoughCoins", &M::NotEnoughCoins);
    b.field("countdownText", &M::countdownText);
    b.field("restoreText", &M::restoreText);
    b.field("modeButton", &M::modeButton);
    b.field("modeButton2", &M::modeButton2);
    b.field("rewardedImage", &M::rewardedImage);
    b.field("rewardedImage2", &M::rewardedImage2);
    b.field("modeUnlocked", &M::modeUnlocked);
    b.field("modeUnlocked2", &M::modeUnlocked2);
    b.field("videosWatched", &M::videosWatched);
    b.field("videosWatched2", &M::videosWatched2);
    b.field("rewarded_Int_Panel", &M::rewarded_Int_Panel);
    b.field("rewarded_Int_Panel1", &M::rewarded_Int_Panel1);
    b.field("rewarded_Int_Panel2", &M::rewarded_Int_Panel2);
    b.field("rewarded_Int_Panel3", &M::rewarded_Int_Panel3);
    b.field("rewarded_Int_Panel4", &M::rewarded_Int_Panel4);
    b.field("rewarded_Int_Panel5", &M::rewarded_Int_Panel5);
    // The first label is spelled reverseCountDown, while the other five begin with
    // reverserCountDown. The strings follow the members letter for letter, so take care when
    // copying a line.
    b.field("reverseCountDown", &M::reverseCountDown);
    b.field("reverserCountDown1", &M::reverserCountDown1);
    b.field("reverserCountDown2", &M::reverserCountDown2);
    b.field("reverserCountDown3", &M::reverserCountDown3);
    b.field("reverserCountDown4", &M::reverserCountDown4);
    b.field("reverserCountDown5", &M::reverserCountDown5);
    b.field("isActive", &M::isActive);
    b.field("settingsPanels", &M::settingsPanels);
    b.field("BtnClick", &M::BtnClick);
    // cars sets the length the material lists must reach: entry i of a livery's list goes on the
    // renderer of cars[i]. Adding a fourth body therefore means a fourth material in each of the
    // eight lists below.
    b.field("cars", &M::cars);
    b.field("USAMaterials", &M::USAMaterials);
    b.field("UAEMaterials", &M::UAEMaterials);
    b.field("UKMaterials", &M::UKMaterials);
    b.field("BrazilMaterial", &M::BrazilMaterial);
    b.field("ItalyMaterial", &M::ItalyMaterial);
    b.field("SpainMaterial", &M::SpainMaterial);
    b.field("NiyanCatMaterial", &M::NiyanCatMaterial);
    b.field("USALiveryMaterial", &M::USALiveryMaterial);
    b.field("UsaFlag", &M::UsaFlag);
    b.field("UaeFlag", &M::UaeFlag);
    b.field("UkFlag", &M::UkFlag);
    b.field("BrazilFlag", &M::BrazilFlag);
    b.field("ItalyFlag", &M::ItalyFlag);
    b.field("SpainFlag", &M::SpainFlag);
    b.field("Nyanflag", &M::Nyanflag);
    b.field("CamoFlag", &M::CamoFlag);
    b.field("GTRRIMS", &M::GTRRIMS);
    b.field("LFARIMS", &M::LFARIMS);
    b.field("F1RIMS", &M::F1RIMS);
    b.field("USANUMBERPLATE", &M::USANUMBERPLATE);
    b.field("UAENUMBERPLATE", &M::UAENUMBERPLATE);
    b.field("UKNUMBERPLATE", &M::UKNUMBERPLATE);
    b.field("Settingsound", &M::Settingsound);

    b.op("ButtonFunction", &M::ButtonFunction);
    b.op("Hideallpanels", &M::Hideallpanels);
    b.op("BackButtonToMainMenu", &M::BackButtonToMainMenu);
    b.op("IncreaseCustomEvent", &M::IncreaseCustomEvent);
    // These three take a zero-based level index and only move the highlight; they load no level
    // and write no preference.
    b.op("OnLevelButtonClick", &M::OnLevelButtonClick);
    b.op("OnLevelButtonClickCountry", &M::OnLevelButtonClickCountry);
    b.op("OnLevelButtonClickStunt", &M::OnLevelButtonClickStunt);
    b.op("LoadLevel", &M::LoadLevel);
    b.op("LoadLevel2", &M::LoadLevel2);
    b.op("LoadLevel3", &M::LoadLevel3);
    b.op("HideCareerPanel", &M::HideCareerPanel);
    b.op("HideCountryPanel", &M::HideCountryPanel);
    b.op("HideStuntPanel", &M::HideStuntPanel);
    b.op("SetUSAMaterial", &M::SetUSAMaterial);
    b.op("SetUAEMaterial", &M::SetUAEMaterial);
    b.op("SetUKMaterial", &M::SetUKMaterial);
    b.op("SetBrazilMaterial", &M::SetBrazilMaterial);
    b.op("SetItalyMaterial", &M::SetItalyMaterial);
    b.op("SetSpainMaterial", &M::SetSpainMaterial);
    b.op("SetNyanMaterial", &M::SetNyanMaterial);
    b.op("SetUSALiveryMaterial", &M::SetUSALiveryMaterial);
    b.op("FlagDisable", &M::FlagDisable);
    b.op("HideAllPanels1", &M::HideAllPanels1);
    b.op("HideAllPanels2", &M::HideAllPanels2);
    b.op("HideAllPanels3", &M::HideAllPanels3);
    b.op("HideAllPanels4", &M::HideAllPanels4);
    b.op("HideAllPanels5", &M::HideAllPanels5);
    b.op("HideAllPanels6", &M::HideAllPanels6);
    b.op("HideAllPanels7", &M::HideAllPanels7);
    b.op("ExtraSkinDisable", &M::ExtraSkinDisable);
    b.op("DefaultSkinEnable", &M::DefaultSkinEnable);
    b.op("MainMenuRims", &M::MainMenuRims);
    b.op("MainMenuPlates", &M::MainMenuPlates);
    b.op("HideAllAdOnsPanel", &M::HideAllAdOnsPanel);
    b.op("HideAllPanelsWheels1", &M::HideAllPanelsWheels1);
    b.op("HideAllPanelsWheels2", &M::HideAllPanelsWheels2);
    b.op("UAEPLATEDISABLE", &M::UAEPLATEDISABLE);
    b.op("UKPLATEDISABLE", &M::UKPLATEDISABLE);
    // The buy buttons; the four-argument CheckCoinsAndDisableObject is for code only.
    for (const UnlockSlot& s : unlock_slots()) b.op(s.buy_op, s.buy);
    b.op("CoinAddition", &M::CoinAddition);
    b.op("SaveUnlockedItems", &M::SaveUnlockedItems);
    b.op("LoadUnlockedItems", &M::LoadUnlockedItems);
    b.op("RestorePurchases", &M::RestorePurchases);
    b.op("WatchVideoCions", &M::WatchVideoCions);
    b.op("DoubleYourCoins", &M::DoubleYourCoins);
    b.op("WatchVideoMode", &M::WatchVideoMode);
    b.op("WatchVideoMode1", &M::WatchVideoMode1);
    b.op("WatchVideoMode_Data", &M::WatchVideoMode_Data);
    b.op("WatchVideoMode_Data1", &M::WatchVideoMode_Data1);
    b.op("UpdateButtonStates", &M::UpdateButtonStates);
    b.op("UpdateButtonStates1", &M::UpdateButtonStates1);
    b.op("stopCoroutine", &M::stopCoroutine);
    b.op("SettingsPanel", &M::SettingsPanel);
    b.op("QualitySetting", &M::QualitySetting);
    b.op("OnMusic", &M::OnMusic);
    b.op("OffMusic", &M::OffMusic);
    b.op("Moregames", &M::Moregames);
    b.op("RateusPanel", &M::RateusPanel);
    b.op("QuitGame", &M::QuitGame);
    // Buttons name the click clip from the content's assets.
    b.op("clickSound", &M::clickSoundNamed);

    // The check needs the whole controller because it compares fields with each other; the binding
    // of one list cannot tell that it is shorter than cars.
    b.validate([](M& m) { return Validate(m); });
}

std::string MainMenuHandler::Validate(const MainMenuHandler& m) {
    // Counts the entries in cars, including those whose handle is empty, because preview_livery
    // walks by position and skips an empty body without shifting the index.
    const std::size_t bodies = m.cars.size();
    // The rows hold references to the controller's own vectors, so no list is copied and the table
    // must not outlive m. A new livery needs a row here to be covered by the size check.
    const struct {
        const char* name;
        const std::vector<MaterialRef>& list;
    } materials[] = {
        {"USAMaterials", m.USAMaterials},         {"UAEMaterials", m.UAEMaterials},
        {"UKMaterials", m.UKMaterials},           {"BrazilMaterial", m.BrazilMaterial},
        {"ItalyMaterial", m.ItalyMaterial},       {"SpainMaterial", m.SpainMaterial},
        {"NiyanCatMaterial", m.NiyanCatMaterial}, {"USALiveryMaterial", m.USALiveryMaterial},
    };
    for (const auto& entry : materials) {
        // Only a shorter list is refused. With 3 bodies, a list of 2 is reported, while 3 or 4
        // pass and preview_livery never reads the fourth material. With no bodies, empty lists
        // pass too.
        if (entry.list.size() < bodies)
            return std::string("material list '") + entry.name + "' has " +
                   std::to_string(entry.list.size()) + " entries for " + std::to_string(bodies) +
                   " car bodies in 'cars'; every livery needs one material per body";
    }
    const struct {
        const char* buttons;
        const char* locks;
        const std::vector<Ref<Button>>& set;
        const std::vector<Ref<Object>>& images;
    } level_sets[] = {
        {"buttons", "LockImages", m.buttons, m.LockImages},
        {"buttons2", "LockImages2", m.buttons2, m.LockImages2},
        {"buttons3", "LockImages3", m.buttons3, m.LockImages3},
    };
    for (const auto& s : level_sets) {
        // The counts must be equal: 10 buttons with 9 images and 9 with 10 are both refused. A
        // missing image would leave a button without a lock to hide, and open_level_buttons would
        // never reach an extra one.
        if (s.set.size() != s.images.size())
            return std::string("level buttons '") + s.buttons + "' (" +
                   std::to_string(s.set.size()) + ") and lock images '" + s.locks + "' (" +
                   std::to_string(s.images.size()) +
                   ") differ in count; each button needs one "
                   "lock image";
    }
    for (const UnlockSlot& s : unlock_slots()) {
        // A price of 0 passes; only values below 0 are refused. m.*s.price reads the field through
        // the slot's member pointer, so one test covers every slot.
        if (m.*s.price < 0)
            return std::string("price '") + s.price_field + "' is negative (" +
                   std::to_string(m.*s.price) + ")";
        // The registry stores names joined by ",": such a name would come back as two.
        if ((m.*s.item).find(',') != std::string::npos)
            return std::string("item name '") + s.item_field + "' holds a ','";
    }
    return {};
}

QV_COMPONENT(MainMenuHandler);

}  // namespace qv::game
