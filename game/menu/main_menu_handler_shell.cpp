#include <array>
#include <string_view>

#include "engine/prefs/preferences.h"
#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"
#include "game/ads/adsmanager.h"
#include "game/menu/main_menu_handler.h"
#include "game/menu/main_menu_handler_internal.h"
#include "game/progress/coins.h"
#include "game/progress/keys.h"
#include "platform/rate/rate_prompt.h"

namespace qv::game {

using namespace menu_detail;
using RC = RemoteConfigManager;

namespace {

// The command that opens the menu in its intro loading.
constexpr std::string_view kMainMenuLoading = "MainMenuLoading";

}  // namespace

void MainMenuHandler::awake() {
    Hideallpanels();
    ButtonFunction(std::string(kMainMenuLoading));
    set_coin_labels(get(runtime().prefs(), keys::Coins));
    bool rate_us = false;
    RemoteConfigManager::instance(runtime()).with([&](RC& p) { rate_us = p.ShowRateUsPanel(); });
    show(rateUsPanelRemote, rate_us);
    ask(runtime(), &RC::app_open);
    ask(runtime(), &RC::ShowRectangle_Loading);
}

void MainMenuHandler::start() {
    if (instance(runtime()).empty()) instance(runtime()) = self();
    UnlockLevelButtons();
    QualitySettingsCheck();
    show(DriveButton, true);
    set_interactable(modeButton, false);
    set_interactable(modeButton2, false);
    auto& prefs = runtime().prefs();
    if (!has(prefs, keys::Coins)) set(prefs, keys::Coins, 0);
    set_coin_labels(get(prefs, keys::Coins));
    RestoreModeUnlocks();
    RestoreRewardedLivery();
    LoadUnlockedItems();
    CheckAndDisableObjects();
}

void MainMenuHandler::on_destroy() {
    // Leaving the menu is what makes "Mode" and "LevelIndex" durable for the level scene.
    runtime().prefs().flush();
}

Ref<MainMenuHandler> MainMenuHandler::self() {
    return Ref<MainMenuHandler>(std::static_pointer_cast<MainMenuHandler>(shared_from_this()));
}

void MainMenuHandler::set_coin_labels(int balance) {
    const std::string label = Coins::Label(balance);
    set_text(coinText, label);
    set_text(coinText2, label);
}

Routine MainMenuHandler::LoadingDelay(float delay) {
    show(MainMenuLoading, true);
    ask(runtime(), &RC::ShowAdaptiveBanner_TapToPlay);
    co_await seconds(delay);
    show(MainMenuLoading, false);
    show(Taptoplay, true);
    ask(runtime(), &RC::HideRectangle);
    ask(runtime(), &RC::ShowTopBanner_Menu);
}

void MainMenuHandler::Hideallpanels() {
    for (auto* panel : {&MainMenuLoading,
                        &Taptoplay,
                        &mainmenu,
                        &CustomizationPanel,
                        &ModeSelection,
                        &optionmenu,
                        &exitmenu,
                        &CarSelection,
                        &carSelectionCountry,
                        &levelselectionmenu,
                        &levelselectionCountry,
                        &StuntMode,
                        &Loading,
                        &RateUs,
                        &SelectState,
                        &SelectState2,
                        &SelectStateCountry,
                        &SelectStateCountry2,
                        &SelectStateStunt,
                        &SelectStateStunt2,
                        &TouchControl})
        show(*panel, false);
}

void MainMenuHandler::BackButtonToMainMenu() {
    ask(runtime(), &RC::Show_Admob_Interstitial_MainMenu);
}

void MainMenuHandler::IncreaseCustomEvent() {
    if (auto* rate = runtime().service<platform::RatePrompt>()) rate->increase_custom_event();
}

void MainMenuHandler::clear_add_ons_view() {
    HideAllAdOnsPanel();
}

void MainMenuHandler::ButtonFunction(std::string currentstate) {
    using M = MainMenuHandler;
    struct Command {
        std::string_view name;
        void (*run)(M&);
    };
    // The menu's command table: each row's steps in order. Commands are matched exactly,
    // letter case included; anything else does nothing.
    static const std::array kCommands = std::to_array<Command>({
        // Menu navigation.
        {kMainMenuLoading,
         [](M& m) {
             m.Hideallpanels();
             show(m.MainMenuLoading, true);
             m.start_routine(m.LoadingDelay(static_cast<float>(kIntroLoadingSeconds)));
         }},
        {"Taptoplay",
         [](M& m) {
             m.Hideallpanels();
             show(m.Taptoplay, true);
             ask(m.runtime(), &RC::ShowRectangle_Loading);
         }},
        {"Main",
         [](M& m) {
             m.leave_garage();
             m.ExtraSkinDisable();
             m.DefaultSkinEnable();
             m.Hideallpanels();
             show_all(m.Extras, true);
             show(m.mainmenu, true);
             show(m.TouchControl, true);
             show(m.CustomizationCamera, false);
             show(m.MainMenuCamera, true);
             show(m.NumberPlateCamera, false);
             report(m.runtime(), "Home");
             ask(m.runtime(), &RC::HideRectangle);
             ask(m.runtime(), &RC::ShowTopBanner_Menu);
             ask(m.runtime(), &RC::Show_Admob_Interstitial_MainMenu);
         }},
        {"modeselection",
         [](M& m) {
             m.leave_garage();
             m.ExtraSkinDisable();
             m.DefaultSkinEnable();
             m.Hideallpanels();
             show_all(m.Extras, false);
             show(m.ModeSelection, true);
             report(m.runtime(), "ModeSelection");
             ask(m.runtime(), &RC::Show_Admob_Interstitial_ModeSelection);
         }},
        {"careermode",
         [](M& m) {
             m.Hideallpanels();
             show(m.CarSelection, true);
             ask(m.runtime(), &RC::Show_Admob_Interstitial_PlayerSelection);
         }},
        {"careermode2",
         [](M& m) {
             m.Hideallpanels();
             show(m.carSelectionCountry, true);
             ask(m.runtime(), &RC::Show_Admob_Interstitial_PlayerSelection);
         }},
        {"CarSelection",
         [](M& m) {
             m.Hideallpanels();
             show(m.levelselectionmenu, true);
             report(m.runtime(), "LevelSelection_Mode_2");
             ask(m.runtime(), &RC::Show_Admob_Interstitial_LevelSelection);
         }},
        {"CarSelectionCountry",
         [](M& m) {
             m.Hideallpanels();
             report(m.runtime(), "LevelSelection_Mode_1");
             show(m.levelselectionCountry, true);
             ask(m.runtime(), &RC::Show_Admob_Interstitial_LevelSelection);
         }},
        {"stuntmode",
         [](M& m) {
             m.Hideallpanels();
             show(m.StuntMode, true);
             report(m.runtime(), "LevelSelection_Mode_3");
             ask(m.runtime(), &RC::Show_Admob_Interstitial_LevelSelection);
         }},
        {"SelectState",
         [](M& m) {
             m.HideStuntPanel();
             m.HideCountryPanel();
             set(m.runtime().prefs(), keys::Mode, values::PoliceCarMode);
             show(m.SelectState, true);
             show(m.SelectState2, true);
         }},
        {"SelectStateCountry",
         [](M& m) {
             m.HideCareerPanel();
             m.HideStuntPanel();
             set(m.runtime().prefs(), keys::Mode, values::CountryPoliceCarMode);
             show(m.SelectStateCountry, true);
             show(m.SelectStateCountry2, true);
         }},
        {"SelectStateStunt",
         [](M& m) {
             m.HideCareerPanel();
             m.HideCountryPanel();
             set(m.runtime().prefs(), keys::Mode, values::StuntsMode);
             show(m.SelectStateStunt, true);
             show(m.SelectStateStunt2, true);
         }},
        {"Garage",
         [](M& m) {
             m.enter_garage();
             m.Hideallpanels();
             show(m.CustomizationPanel, true);
             show(m.DriveButton, true);
             ask(m.runtime(), &RC::Show_Admob_Interstitial_Garage);
             report(m.runtime(), "Customization");
         }},
        {"GarageMain",
         [](M& m) {
             m.enter_garage();
             m.Hideallpanels();
             show(m.CustomizationPanel, true);
             show(m.DriveButton, true);
             report(m.runtime(), "Customization");
             ask(m.runtime(), &RC::Show_Admob_Interstitial_PlayerSelection);
         }},
        {"option",
         [](M& m) {
             m.Hideallpanels();
             show(m.optionmenu, true);
             ask(m.runtime(), &RC::Show_Admob_Interstitial_Setting);
         }},
        {"exit",
         [](M& m) {
             m.Hideallpanels();
             show(m.exitmenu, true);
             ask(m.runtime(), &RC::ShowRectangle_Exit);
             ask(m.runtime(), &RC::ShowAdaptiveBanner_Settings);
             ask(m.runtime(), &RC::Show_Admob_Interstitial_Exit);
         }},
        {"RateUs",
         [](M& m) {
             m.Hideallpanels();
             show(m.RateUs, true);
             ask(m.runtime(), &RC::Show_Admob_Interstitial_RateUs);
             Adsmanager::instance(m.runtime()).with([](Adsmanager& a) { a.BannerShow(); });
             ask(m.runtime(), &RC::ShowRectangle_RateUs);
         }},

        // Garage views: the add-on groups and the cameras.
        {"Skins",
         [](M& m) {
             m.clear_add_ons_view();
             m.hide_lock_panels();
             show(m.DriveButton, true);
             show(m.CustomizationCamera, false);
             show(m.MainMenuCamera, true);
             show_all(m.Skins, true);
         }},
        {"Rims",
         [](M& m) {
             m.clear_add_ons_view();
             m.hide_lock_panels();
             show(m.DriveButton, true);
             show(m.CustomizationCamera, true);
             show(m.MainMenuCamera, false);
             show_all(m.Rims, true);
         }},
        {"NumberPlate",
         [](M& m) {
             m.clear_add_ons_view();
             m.hide_lock_panels();
             show(m.DriveButton, true);
             show(m.CustomizationCamera, false);
             show(m.MainMenuCamera, false);
             show(m.NumberPlateCamera, true);
             show_all(m.NumberPlate, true);
         }},
        {"Stickers",
         [](M& m) {
             m.clear_add_ons_view();
             m.hide_lock_panels();
             show(m.DriveButton, true);
             show(m.CustomizationCamera, false);
             show(m.MainMenuCamera, true);
             show_all(m.Stickers, true);
         }},

        // Livery panels.
        {"UAE",
         [](M& m) {
             m.hide_lock_panels();
             m.HideAllPanels3();
             show(m.UAE, true);
             show(m.DriveButton, false);
         }},
        {"UK",
         [](M& m) {
             m.hide_lock_panels();
             m.HideAllPanels2();
             show(m.UK, true);
             show(m.DriveButton, false);
         }},
        {"Brazil",
         [](M& m) {
             m.hide_lock_panels();
             m.HideAllPanels1();
             show(m.Brazil, true);
             show(m.DriveButton, false);
         }},
        {"ITALY",
         [](M& m) {
             m.hide_lock_panels();
             m.HideAllPanels5();
             show(m.Italy, true);
             show(m.DriveButton, false);
         }},
        {"SPAIN",
         [](M& m) {
             m.hide_lock_panels();
             m.HideAllPanels4();
             show(m.Spain, true);
             show(m.DriveButton, false);
         }},
        {"USALIVERY",
         [](M& m) {
             m.hide_lock_panels();
             m.HideAllPanels7();
             show(m.USALIVERY, true);
             show(m.DriveButton, false);
         }},
        {"USAALL",
         [](M& m) {
             m.HideAllPanels6();
             show(m.DriveButton, true);
         }},
        {"USALIVERYALL",
         [](M& m) {
             m.HideAllPanels7();
             show(m.DriveButton, true);
         }},

        // Rim and plate panels.
        {"V1",
         [](M& m) {
             m.hide_lock_panels();
             m.HideAllPanelsWheels1();
             show(m.V2, true);
             show(m.DriveButton, false);
         }},
        {"V2",
         [](M& m) {
             m.hide_lock_panels();
             m.HideAllPanelsWheels2();
             show(m.V1, true);
             show(m.DriveButton, false);
         }},
        {"VALL",
         [](M& m) {
             m.HideAllPanelsWheels1();
             m.HideAllPanelsWheels2();
             show(m.DriveButton, true);
         }},
        {"UAEPLATE",
         [](M& m) {
             m.hide_lock_panels();
             m.UAEPLATEDISABLE();
             show(m.UKPLATE, true);
             show(m.DriveButton, false);
         }},
        {"UKPLATE",
         [](M& m) {
             m.hide_lock_panels();
             m.UKPLATEDISABLE();
             show(m.UAEPLATE, true);
             show(m.DriveButton, false);
         }},
        {"DISABLEALLPLATES",
         [](M& m) {
             m.UAEPLATEDISABLE();
             m.UKPLATEDISABLE();
             show(m.DriveButton, true);
         }},
    });

    for (const auto& c : kCommands) {
        if (c.name == currentstate) {
            c.run(*this);
            return;
        }
    }
}

}  // namespace qv::game
