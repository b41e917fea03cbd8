/*
 * Runs the menu from command strings: ButtonFunction finds the string in a static table and runs
 * that row's steps, which switch panels and cameras, store the chosen mode and ask
 * RemoteConfigManager for ad placements. Many rows go through shared helpers that hide first and
 * show afterwards, and that order matters because a later hide would take the new panel down
 * again. No variable here records the open panel; the visibility of the scene objects is the
 * state. awake enters the intro through the same table, start restores saved progress, and
 * on_destroy flushes the preferences.
 */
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

// Puts the menu in its intro state through the same command path that buttons use, then registers
// and fills the coin labels.
void MainMenuHandler::awake() {
    Hideallpanels();
    // ButtonFunction takes a std::string, and a string_view does not convert to one implicitly.
    ButtonFunction(std::string(kMainMenuLoading));
    // Registering a label writes no text to it. It only lets later CoinLabels::Show calls reach
    // it, so the first figure is set separately below.
    CoinLabels::Add(runtime(), coinText);
    CoinLabels::Add(runtime(), coinText2);
    set_coin_labels(get(runtime().prefs(), keys::Coins));
    // Starts false so that the panel stays hidden if the callback is not run.
    bool rate_us = false;
    RemoteConfigManager::instance(runtime()).with([&](RC& p) { rate_us = p.ShowRateUsPanel(); });
    show(rateUsPanelRemote, rate_us);
    ask(runtime(), &RC::app_open);
    ask(runtime(), &RC::ShowRectangle_Loading);
}

void MainMenuHandler::start() {
    // Takes the shared slot only when it is empty, so a handler already registered there is kept.
    if (instance(runtime()).empty()) instance(runtime()) = self();
    UnlockLevelButtons();
    QualitySettingsCheck();
    show(DriveButton, true);
    set_interactable(modeButton, false);
    set_interactable(modeButton2, false);
    auto& prefs = runtime().prefs();
    // Makes the key exist from the first run on. An existing balance is left alone, and the label
    // would read 0 either way because that is the key's default.
    if (!has(prefs, keys::Coins)) set(prefs, keys::Coins, 0);
    set_coin_labels(get(prefs, keys::Coins));
    RestoreModeUnlocks();
    RestoreRewardedLivery();
    // Must come before CheckAndDisableObjects, which asks UnlockManager about each item. In a new
    // run the list starts empty, so with the order swapped a bought item would still show its
    // lock.
    LoadUnlockedItems();
    CheckAndDisableObjects();
    wear_only_owned();
}

void MainMenuHandler::on_destroy() {
    // Leaving the menu is what makes "Mode" and "LevelIndex" durable for the level scene.
    runtime().prefs().flush();
}

// The static cast needs no runtime check because this object is a MainMenuHandler. It must already
// be owned by a shared_ptr, otherwise shared_from_this throws.
Ref<MainMenuHandler> MainMenuHandler::self() {
    return Ref<MainMenuHandler>(std::static_pointer_cast<MainMenuHandler>(shared_from_this()));
}

// Writes the figure it is given and does not read the store, so the caller must pass the current
// balance. 250 puts "Coins: 250" on both labels.
void MainMenuHandler::set_coin_labels(int balance) {
    const std::string label = Coins::Label(balance);
    set_text(coinText, label);
    set_text(coinText2, label);
}

// A coroutine: it suspends at co_await, and the steps after that run once the delay has passed. It
// shows Taptoplay directly instead of through the "Taptoplay" command, because that command would
// ask for the loading rectangle again while this step hides it.
Routine MainMenuHandler::LoadingDelay(float delay) {
    show(MainMenuLoading, true);
    ask(runtime(), &RC::ShowAdaptiveBanner_TapToPlay);
    co_await seconds(delay);
    show(MainMenuLoading, false);
    show(Taptoplay, true);
    ask(runtime(), &RC::HideRectangle);
    ask(runtime(), &RC::ShowTopBanner_Menu);
}

// A panel left out of this list would stay on screen under whichever panel opens next, so a new
// full-screen panel belongs here. The garage's lock panels are not listed; hide_lock_panels is
// called for those. The list holds pointers, so no Ref is copied.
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

// Only asks for the interstitial and changes no panel; the "Main" command does the switching.
void MainMenuHandler::BackButtonToMainMenu() {
    ask(runtime(), &RC::Show_Admob_Interstitial_MainMenu);
}

void MainMenuHandler::IncreaseCustomEvent() {
    if (auto* rate = runtime().service<platform::RatePrompt>()) rate->increase_custom_event();
}

void MainMenuHandler::clear_add_ons_view() {
    HideAllAdOnsPanel();
}

// For screens that need one panel and one placement. A null `reported` skips the analytics report,
// as for "option" and "careermode".
void MainMenuHandler::open_panel(const Ref<Object>& panel, void (RemoteConfigManager::*placement)(),
                                 const char* reported) {
    Hideallpanels();
    show(panel, true);
    if (reported) report(runtime(), reported);
    ask(runtime(), placement);
}

// The two member pointers name the modes not chosen. "SelectStateStunt", for instance, hides the
// career and country panels and stores "StuntsMode". The value is only set here; on_destroy
// flushes it.
void MainMenuHandler::select_mode(void (MainMenuHandler::*hide_other)(),
                                  void (MainMenuHandler::*hide_another)(), std::string_view mode,
                                  const Ref<Object>& panel, const Ref<Object>& panel2) {
    (this->*hide_other)();
    (this->*hide_another)();
    set(runtime().prefs(), keys::Mode, mode);
    show(panel, true);
    show(panel2, true);
}

// Shared by "Main", which passes true to show the extras, and "modeselection", which passes false.
// Callers show their own panel after this returns, since Hideallpanels would hide it.
void MainMenuHandler::back_from_garage(bool extras) {
    leave_garage();
    ExtraSkinDisable();
    DefaultSkinEnable();
    Hideallpanels();
    show_all(Extras, extras);
}

// "Garage" and "GarageMain" both land here and differ only in the placement they ask for.
void MainMenuHandler::open_garage(void (RemoteConfigManager::*placement)()) {
    enter_garage();
    Hideallpanels();
    // The coin bar is among the extras; a mode's Customize comes from the mode selection,
    // which hid them, and the garage is where the coins are spent.
    show_all(Extras, true);
    show(CustomizationPanel, true);
    show(DriveButton, true);
    report(runtime(), "Customization");
    ask(runtime(), placement);
}

void MainMenuHandler::close_lock_panels(void (MainMenuHandler::*hide)(),
                                        void (MainMenuHandler::*hide_too)()) {
    (this->*hide)();
    // The second hider is optional. Calling through a null member pointer is undefined, hence the
    // test.
    if (hide_too) (this->*hide_too)();
    show(DriveButton, true);
}

// Leaves exactly one of the lock panel and the Drive button shown. For an item not yet owned, the
// panel appears and Drive goes, so the player cannot drive off from it; for an owned one it is the
// reverse.
void MainMenuHandler::open_lock_panel(void (MainMenuHandler::*hide_others)(),
                                      const Ref<Object>& panel) {
    hide_lock_panels();
    (this->*hide_others)();
    // An item the player owns has nothing left to sell: no lock panel, and Drive stays.
    const bool owned = owns_item_sold_by(panel);
    show(panel, !owned);
    show(DriveButton, owned);
}

// Clears the previous group and any lock panel before showing the new group. Drive is turned back
// on because an open lock panel may have hidden it.
void MainMenuHandler::open_add_on_group(const std::vector<Ref<Object>>& group,
                                        bool customization_camera, bool main_menu_camera) {
    clear_add_ons_view();
    hide_lock_panels();
    show(DriveButton, true);
    show(CustomizationCamera, customization_camera);
    show(MainMenuCamera, main_menu_camera);
    show_all(group, true);
}

// The table is built once, on the first call, and has static storage, so the returned span stays
// valid. The lambdas capture nothing and get the handler as an argument, which lets one table
// serve any instance. to_array deduces the size, so adding a row needs no count change.
std::span<const MainMenuHandler::Command> MainMenuHandler::Commands() {
    using M = MainMenuHandler;
    // Each row's steps in order.
    static const std::array kCommands = std::to_array<Command>({
        // Menu navigation.
        {kMainMenuLoading,
         [](M& m) {
             m.Hideallpanels();
             show(m.MainMenuLoading, true);
             // The routine carries on by itself after the row returns, so the button call does not
             // wait for the intro to end.
             m.start_routine(m.LoadingDelay(static_cast<float>(kIntroLoadingSeconds)));
         }},
        {"Taptoplay", [](M& m) { m.open_panel(m.Taptoplay, &RC::ShowRectangle_Loading); }},
        {"Main",
         [](M& m) {
             // Has to run first: it hides mainmenu and TouchControl along with the other panels,
             // and the next two lines bring them back.
             m.back_from_garage(true);
             show(m.mainmenu, true);
             show(m.TouchControl, true);
             // Of the three cameras, only MainMenuCamera is left on.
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
             m.back_from_garage(false);
             show(m.ModeSelection, true);
             report(m.runtime(), "ModeSelection");
             ask(m.runtime(), &RC::Show_Admob_Interstitial_ModeSelection);
         }},
        {"careermode",
         [](M& m) {
             m.open_panel(m.CarSelection, &RC::Show_Admob_Interstitial_PlayerSelection);
         }},
        {"careermode2",
         [](M& m) {
             m.open_panel(m.carSelectionCountry, &RC::Show_Admob_Interstitial_PlayerSelection);
         }},
        {"CarSelection",
         [](M& m) {
             // Some commands are named after the screen being left, not the one opened:
             // "careermode" opens CarSelection, and "CarSelection" then opens the level selection.
             m.open_panel(m.levelselectionmenu, &RC::Show_Admob_Interstitial_LevelSelection,
                          "LevelSelection_Mode_2");
         }},
        {"CarSelectionCountry",
         [](M& m) {
             m.open_panel(m.levelselectionCountry, &RC::Show_Admob_Interstitial_LevelSelection,
                          "LevelSelection_Mode_1");
         }},
        {"stuntmode",
         [](M& m) {
             m.open_panel(m.StuntMode, &RC::Show_Admob_Interstitial_LevelSelection,
                          "LevelSelection_Mode_3");
         }},
        {"SelectState",
         [](M& m) {
             m.select_mode(&M::HideStuntPanel, &M::HideCountryPanel, values::PoliceCarMode,
                           m.SelectState, m.SelectState2);
         }},
        {"SelectStateCountry",
         [](M& m) {
             m.select_mode(&M::HideCareerPanel, &M::HideStuntPanel, values::CountryPoliceCarMode,
                           m.SelectStateCountry, m.SelectStateCountry2);
         }},
        {"SelectStateStunt",
         [](M& m) {
             m.select_mode(&M::HideCareerPanel, &M::HideCountryPanel, values::StuntsMode,
                           m.SelectStateStunt, m.SelectStateStunt2);
         }},
        {"Garage", [](M& m) { m.open_garage(&RC::Show_Admob_Interstitial_Garage); }},
        {"GarageMain", [](M& m) { m.open_garage(&RC::Show_Admob_Interstitial_PlayerSelection); }},
        {"option", [](M& m) { m.open_panel(m.optionmenu, &RC::Show_Admob_Interstitial_Setting); }},
        {"exit",
         [](M& m) {
             // Spelled out instead of using open_panel, which takes a single placement; this
             // screen asks for three.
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
        {"Skins", [](M& m) { m.open_add_on_group(m.Skins, false, true); }},
        {"Rims", [](M& m) { m.open_add_on_group(m.Rims, true, false); }},
        {"NumberPlate",
         [](M& m) {
             // Both camera flags are false because this view uses a third camera, which the helper
             // does not handle and the next line turns on.
             m.open_add_on_group(m.NumberPlate, false, false);
             show(m.NumberPlateCamera, true);
         }},
        {"Stickers", [](M& m) { m.open_add_on_group(m.Stickers, false, true); }},

        // Livery panels.
        {"UAE", [](M& m) { m.open_lock_panel(&M::HideAllPanels3, m.UAE); }},
        {"UK", [](M& m) { m.open_lock_panel(&M::HideAllPanels2, m.UK); }},
        {"Brazil", [](M& m) { m.open_lock_panel(&M::HideAllPanels1, m.Brazil); }},
        {"ITALY", [](M& m) { m.open_lock_panel(&M::HideAllPanels5, m.Italy); }},
        {"SPAIN", [](M& m) { m.open_lock_panel(&M::HideAllPanels4, m.Spain); }},
        {"USALIVERY", [](M& m) { m.open_lock_panel(&M::HideAllPanels7, m.USALIVERY); }},
        {"USAALL", [](M& m) { m.close_lock_panels(&M::HideAllPanels6); }},
        {"USALIVERYALL", [](M& m) { m.close_lock_panels(&M::HideAllPanels7); }},

        // Rim and plate panels.
        {"V1", [](M& m) { m.open_lock_panel(&M::HideAllPanelsWheels1, m.V2); }},
        {"V2", [](M& m) { m.open_lock_panel(&M::HideAllPanelsWheels2, m.V1); }},
        {"VALL",
         [](M& m) { m.close_lock_panels(&M::HideAllPanelsWheels1, &M::HideAllPanelsWheels2); }},
        {"UAEPLATE", [](M& m) { m.open_lock_panel(&M::UAEPLATEDISABLE, m.UKPLATE); }},
        {"UKPLATE", [](M& m) { m.open_lock_panel(&M::UKPLATEDISABLE, m.UAEPLATE); }},
        {"DISABLEALLPLATES",
         [](M& m) { m.close_lock_panels(&M::UAEPLATEDISABLE, &M::UKPLATEDISABLE); }},
    });
    return kCommands;
}

// Names are compared whole and case-sensitively, and the first match wins. "Main" opens the home
// screen, while "main" matches no row and is silently ignored.
void MainMenuHandler::ButtonFunction(std::string currentstate) {
    for (const Command& c : Commands()) {
        if (c.name == currentstate) {
            c.run(*this);
            return;
        }
    }
}

}  // namespace qv::game
