#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/scene/assets.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"
#include "game/progress/unlock_manager.h"

namespace qv {
class AsyncLoad;
class AudioSource;
class Button;
class Preferences;
class Runtime;
class Text;
}  // namespace qv

namespace qv::game {

class RemoteConfigManager;

// The controller of the main-menu scene: the menu and the garage. Buttons reach it through
// ButtonFunction's command table or through its public operations. The code is split by concern:
// shell and commands, levels, liveries, add-ons, wallet, rewards, settings.
//
// The fields are the scene's; the controller never assigns a reference. It keeps no record of
// the current panel: what the player sees is only what the last operations left shown.
class MainMenuHandler : public qv::Component {
public:
    using UnlockManager = qv::game::UnlockManager;

    // The menu controller of the menu scene now loaded. Level scenes read it for the
    // double-coins reward only; once the menu is gone it reads empty.
    // Held by the running game, one per run: a new run starts with it empty.
    static qv::Ref<MainMenuHandler>& instance(qv::Runtime& rt) {
        return rt.instance<MainMenuHandler>();
    }

    static constexpr double kIntroLoadingSeconds = 5.0;
    static constexpr double kLevelLoadingSeconds = 7.0;
    static constexpr double kLiveryCountdownSeconds = 3.0;
    static constexpr int kCoinRewardAmount = 500;

    // --- shell (main_menu_handler_shell.cpp) ------------------------------------------------
    qv::Ref<qv::Object> Taptoplay;
    qv::Ref<qv::Object> MainMenuLoading;
    qv::Ref<qv::Object> mainmenu;
    qv::Ref<qv::Object> CustomizationPanel;
    qv::Ref<qv::Object> CarSelection;
    qv::Ref<qv::Object> carSelectionCountry;
    qv::Ref<qv::Object> optionmenu;
    qv::Ref<qv::Object> exitmenu;
    qv::Ref<qv::Object> levelselectionmenu;
    qv::Ref<qv::Object> levelselectionCountry;
    qv::Ref<qv::Object> ModeSelection;
    qv::Ref<qv::Object> StuntMode;
    qv::Ref<qv::Object> Loading;
    qv::Ref<qv::Object> RateUs;
    qv::Ref<qv::Object> TouchControl;
    qv::Ref<qv::Object> SelectState;
    qv::Ref<qv::Object> SelectState2;
    qv::Ref<qv::Object> SelectStateCountry;
    qv::Ref<qv::Object> SelectStateCountry2;
    qv::Ref<qv::Object> SelectStateStunt;
    qv::Ref<qv::Object> SelectStateStunt2;
    qv::Ref<qv::Object> rateUsPanelRemote;
    qv::Ref<qv::Object> CustomizationCamera;
    qv::Ref<qv::Object> MainMenuCamera;
    qv::Ref<qv::Object> NumberPlateCamera;
    std::vector<qv::Ref<qv::Object>> Extras;
    qv::Ref<qv::Text> coinText;
    qv::Ref<qv::Text> coinText2;

    // --- mode and level selection (main_menu_handler_levels.cpp) -----------------------------
    std::vector<qv::Ref<qv::Button>> buttons;
    std::vector<qv::Ref<qv::Button>> buttons2;
    std::vector<qv::Ref<qv::Button>> buttons3;
    std::vector<qv::Ref<qv::Object>> LockImages;
    std::vector<qv::Ref<qv::Object>> LockImages2;
    std::vector<qv::Ref<qv::Object>> LockImages3;
    std::vector<qv::Ref<qv::Object>> levelSelectImages;
    std::vector<qv::Ref<qv::Object>> levelSelectImages2;
    std::vector<qv::Ref<qv::Object>> levelSelectImagesCountry;
    std::vector<qv::Ref<qv::Object>> levelSelectImagesCountry2;
    std::vector<qv::Ref<qv::Object>> levelSelectImagesStunt;
    std::vector<qv::Ref<qv::Object>> levelSelectImagesStunt2;
    qv::Ref<qv::Object> TapToPlayPanel;
    qv::Ref<qv::Button> StartButton;

    // --- liveries (main_menu_handler_liveries.cpp) -------------------------------------------
    qv::Ref<qv::Object> UAE;
    qv::Ref<qv::Object> UK;
    qv::Ref<qv::Object> Brazil;
    qv::Ref<qv::Object> Italy;
    qv::Ref<qv::Object> Spain;
    qv::Ref<qv::Object> USALIVERY;
    qv::Ref<qv::Object> DriveButton;
    std::vector<qv::Ref<qv::Object>> DefaultSkinsEnable;
    std::vector<qv::Ref<qv::Object>> ExtrasItemDisable;

    // --- add-ons: rims, plates, stickers (main_menu_handler_addons.cpp) ----------------------
    std::vector<qv::Ref<qv::Object>> Skins;
    std::vector<qv::Ref<qv::Object>> Rims;
    std::vector<qv::Ref<qv::Object>> NumberPlate;
    std::vector<qv::Ref<qv::Object>> Stickers;
    qv::Ref<qv::Object> V1;
    qv::Ref<qv::Object> V2;
    qv::Ref<qv::Object> UAEPLATE;
    qv::Ref<qv::Object> UKPLATE;

    // --- wallet (main_menu_handler_wallet.cpp) -----------------------------------------------
    // The ten unlock slots: price, two lock objects and the item name in the unlock registry.
    // The irregular names are the class's own and the scene files use them.
    int coinsRequired = 3000;
    int coinsRequired2 = 1000;
    int coinRequired3 = 5000;
    int coinRequired4 = 5000;
    int coinRequired5 = 5000;
    int coinRequired6 = 500;
    int coinRequired7 = 1000;
    int coinRequired8 = 2000;
    int coinRequired9 = 500;
    int coinRequired10 = 1000;
    qv::Ref<qv::Object> objectToDisable;
    qv::Ref<qv::Object> objectToDisable2;
    qv::Ref<qv::Object> objectToDisable3;
    qv::Ref<qv::Object> objectToDisable4;
    qv::Ref<qv::Object> objectToDisable5;
    qv::Ref<qv::Object> objectToDisable6;
    qv::Ref<qv::Object> objectToDisable7;
    qv::Ref<qv::Object> objectToDisable8;
    qv::Ref<qv::Object> objectToDisable9;
    qv::Ref<qv::Object> objectToDisable10;
    qv::Ref<qv::Object> objectToDisable11;
    qv::Ref<qv::Object> objectToDisable12;
    qv::Ref<qv::Object> objectToDisable13;
    qv::Ref<qv::Object> objectToDisable14;
    qv::Ref<qv::Object> objectToDisable15;
    qv::Ref<qv::Object> objectToDisable16;
    qv::Ref<qv::Object> objectToDisable17;
    qv::Ref<qv::Object> objectToDisable18;
    qv::Ref<qv::Object> objectToDisable19;
    qv::Ref<qv::Object> objectToDisable20;
    std::string playerPrefsKey{kDefaultItemNames[0]};
    std::string playerPrefsKey1{kDefaultItemNames[1]};
    std::string playerPrefsKey2{kDefaultItemNames[2]};
    std::string playerPrefsKey3{kDefaultItemNames[3]};
    std::string playerPrefskey4{kDefaultItemNames[4]};
    std::string playerPrefsKey5{kDefaultItemNames[5]};
    std::string playerPrefsKey6{kDefaultItemNames[6]};
    std::string playerPrefsKey7{kDefaultItemNames[7]};
    std::string playerPrefsKey8{kDefaultItemNames[8]};
    std::string playerPrefsKey9{kDefaultItemNames[9]};
    qv::Ref<qv::Object> NotEnoughCoins;
    qv::Ref<qv::Text> countdownText;
    // Where the garage's Restore button says what it gave back.
    qv::Ref<qv::Text> restoreText;

    // --- rewards (main_menu_handler_rewards.cpp) ---------------------------------------------
    qv::Ref<qv::Button> modeButton;
    qv::Ref<qv::Button> modeButton2;
    qv::Ref<qv::Object> rewardedImage;
    qv::Ref<qv::Object> rewardedImage2;
    bool modeUnlocked = false;
    bool modeUnlocked2 = false;
    int videosWatched = 0;
    int videosWatched2 = 0;
    qv::Ref<qv::Object> rewarded_Int_Panel;
    qv::Ref<qv::Object> rewarded_Int_Panel1;
    qv::Ref<qv::Object> rewarded_Int_Panel2;
    qv::Ref<qv::Object> rewarded_Int_Panel3;
    qv::Ref<qv::Object> rewarded_Int_Panel4;
    qv::Ref<qv::Object> rewarded_Int_Panel5;
    qv::Ref<qv::Text> reverseCountDown;
    qv::Ref<qv::Text> reverserCountDown1;
    qv::Ref<qv::Text> reverserCountDown2;
    qv::Ref<qv::Text> reverserCountDown3;
    qv::Ref<qv::Text> reverserCountDown4;
    qv::Ref<qv::Text> reverserCountDown5;
    // Whether running livery countdowns may go on and offer their ad; cleared by stopCoroutine.
    bool isActive = true;

    // --- settings (main_menu_handler_settings.cpp) -------------------------------------------
    std::vector<qv::Ref<qv::Object>> settingsPanels;
    qv::Ref<qv::AudioSource> BtnClick;

    // --- hooks -------------------------------------------------------------------------------
    void awake() override;
    void start() override;
    void on_destroy() override;

    // --- shell ---------------------------------------------------------------------------------
    // One row of the menu's command table: the string a button sends to ButtonFunction and the
    // steps it runs.
    struct Command {
        std::string_view name;
        void (*run)(MainMenuHandler&);
    };
    // The command table, for ButtonFunction and for the checks of what the content sends it.
    static std::span<const Command> Commands();
    // Runs the row named exactly, letter case included; any other string does nothing.
    void ButtonFunction(std::string currentstate);
    void Hideallpanels();
    void BackButtonToMainMenu();
    void IncreaseCustomEvent();

    // --- mode and level selection -------------------------------------------------------------
    void OnLevelButtonClick(int levelIndex);
    void OnLevelButtonClickCountry(int levelIndex);
    void OnLevelButtonClickStunt(int levelIndex);
    // Each loads a level of one mode, by the mode's number in kModes: 2, 3 and 1.
    void LoadLevel(int levelload) { load_mode_level(2, levelload); }
    void LoadLevel2(int levelload2) { load_mode_level(3, levelload2); }
    void LoadLevel3(int levelload3) { load_mode_level(1, levelload3); }
    void HideCareerPanel();
    void HideCountryPanel();
    void HideStuntPanel();

    // --- liveries -----------------------------------------------------------------------------
    void SetUSAMaterial();
    void SetUAEMaterial();
    void SetUKMaterial();
    void SetBrazilMaterial();
    void SetItalyMaterial();
    void SetSpainMaterial();
    void SetNyanMaterial();
    void SetUSALiveryMaterial();
    void FlagDisable();
    void HideAllPanels1();
    void HideAllPanels2();
    void HideAllPanels3();
    void HideAllPanels4();
    void HideAllPanels5();
    void HideAllPanels6();
    void HideAllPanels7();
    void ExtraSkinDisable();
    void DefaultSkinEnable();

    // --- add-ons ------------------------------------------------------------------------------
    void MainMenuRims(int i);
    void MainMenuPlates(int i);
    void HideAllAdOnsPanel();
    void HideAllPanelsWheels1();
    void HideAllPanelsWheels2();
    void UAEPLATEDISABLE();
    void UKPLATEDISABLE();

    // --- wallet -------------------------------------------------------------------------------
    void CheckCoinsAndDisableObject(int coinsRequired, qv::Ref<qv::Object> objectToDisable,
                                    qv::Ref<qv::Object> objectToDisable2,
                                    std::string playerPrefsKey);
    // The buy buttons of the slots, in slot order.
    void CheckCoinsAndDisableObject() { buy_unlock_slot(0); }
    void CheckCoinsAndDisableObject1() { buy_unlock_slot(1); }
    void CheckCoinsAndDisableObject2() { buy_unlock_slot(2); }
    void CheckCoinsAndDisableObject3() { buy_unlock_slot(3); }
    void CheckCoinsAndDisableObject4() { buy_unlock_slot(4); }
    void CheckCoinsAndDisableObject5() { buy_unlock_slot(5); }
    void CheckCoinsAndDisableObject6() { buy_unlock_slot(6); }
    void CheckCoinsAndDisableObject7() { buy_unlock_slot(7); }
    void CheckCoinsAndDisableObject8() { buy_unlock_slot(8); }
    void CheckCoinsAndDisableObject9() { buy_unlock_slot(9); }
    void CoinAddition();
    void SaveUnlockedItems();
    void LoadUnlockedItems();
    // The garage's Restore: everything bought or rewarded back in place, and a line saying what.
    void RestorePurchases();

    // --- rewards ------------------------------------------------------------------------------
    void WatchVideoCions();
    // Works through the mediation package and the progress store only, so the reward lands
    // even when the menu (and this controller) is gone by the time the video ends.
    void DoubleYourCoins();
    // The two rewarded mode unlocks: the country mode, then the stunt mode.
    void WatchVideoMode() { watch_mode_video(0); }
    void WatchVideoMode1() { watch_mode_video(1); }
    void WatchVideoMode_Data(bool complete) { mode_video_done(0, complete); }
    void WatchVideoMode_Data1(bool complete) { mode_video_done(1, complete); }
    void UpdateButtonStates() { update_mode_button(0); }
    void UpdateButtonStates1() { update_mode_button(1); }
    void stopCoroutine();

    // The double-coins request without a controller: the level scene's double-coins button
    // uses it after the menu scene has been replaced. Does nothing when no menu controller has
    // been created in this run of the app.
    static void DoubleYourCoinsFromLevel(qv::Runtime& rt);
    // The request itself and its completion step: they touch only the mediation package and
    // the progress store of the runtime.
    static void RequestDoubleYourCoins(qv::Runtime& rt);
    static void DoubleYourCoin(qv::Runtime& rt, bool complete);

    // --- settings -----------------------------------------------------------------------------
    void SettingsPanel(int index);
    void QualitySetting(int index);
    void clickSound(const qv::AudioClipRef& click);
    // The scene-bound form of clickSound: the button names the clip from the content's assets.
    void clickSoundNamed(std::string click);
    void OnMusic();
    void OffMusic();
    void Moregames();
    void RateusPanel();
    void QuitGame();

    static void bind(qv::Binder<MainMenuHandler>& b);
    // The content checks the scene loader runs: an empty string when the fields fit together.
    static std::string Validate(const MainMenuHandler& m);

private:
    // Garage preview lists the scene fills.
    std::vector<qv::Ref<qv::Object>> cars;
    std::vector<qv::MaterialRef> USAMaterials;
    std::vector<qv::MaterialRef> UAEMaterials;
    std::vector<qv::MaterialRef> UKMaterials;
    std::vector<qv::MaterialRef> BrazilMaterial;
    std::vector<qv::MaterialRef> ItalyMaterial;
    std::vector<qv::MaterialRef> SpainMaterial;
    std::vector<qv::MaterialRef> NiyanCatMaterial;
    std::vector<qv::MaterialRef> USALiveryMaterial;
    std::vector<qv::Ref<qv::Object>> UsaFlag;
    std::vector<qv::Ref<qv::Object>> UaeFlag;
    std::vector<qv::Ref<qv::Object>> UkFlag;
    std::vector<qv::Ref<qv::Object>> BrazilFlag;
    std::vector<qv::Ref<qv::Object>> ItalyFlag;
    std::vector<qv::Ref<qv::Object>> SpainFlag;
    std::vector<qv::Ref<qv::Object>> Nyanflag;
    std::vector<qv::Ref<qv::Object>> CamoFlag;
    std::vector<qv::Ref<qv::Object>> GTRRIMS;
    std::vector<qv::Ref<qv::Object>> LFARIMS;
    std::vector<qv::Ref<qv::Object>> F1RIMS;
    std::vector<qv::Ref<qv::Object>> USANUMBERPLATE;
    std::vector<qv::Ref<qv::Object>> UAENUMBERPLATE;
    std::vector<qv::Ref<qv::Object>> UKNUMBERPLATE;
    qv::Ref<qv::AudioSource> Settingsound;

    // One of the six livery countdowns (the rows 1 to 6 of the rewarded liveries).
    struct LiveryCountdown;
    const LiveryCountdown& countdown(int k) const;

    // garage: one lock panel at a time; what the car wears in the levels is only what is owned
    void hide_lock_panels();
    void enter_garage();
    void leave_garage();
    void wear_only_owned();
    bool look_owned(std::string_view value) const;
    // Whether the item a lock panel sells is the player's (its padlock is gone).
    bool owns_item_sold_by(const qv::Ref<qv::Object>& lock_panel) const;
    std::string owned_materials_;
    std::string owned_wheels_;
    std::string owned_plate_;
    bool in_garage_ = false;

    // shell
    qv::Routine LoadingDelay(float delay);
    void set_coin_labels(int balance);
    void clear_add_ons_view();
    // The steps that rows of the command table share: back from the garage to a menu panel, a
    // panel alone on screen with its ad (and its analytics report), a mode chosen, the garage
    // opened, a lock panel opened or closed, an add-on group.
    void back_from_garage(bool extras);
    void open_panel(const qv::Ref<qv::Object>& panel, void (RemoteConfigManager::*placement)(),
                    const char* reported = nullptr);
    void select_mode(void (MainMenuHandler::*hide_other)(), void (MainMenuHandler::*hide_another)(),
                     std::string_view mode, const qv::Ref<qv::Object>& panel,
                     const qv::Ref<qv::Object>& panel2);
    void open_garage(void (RemoteConfigManager::*placement)());
    void open_lock_panel(void (MainMenuHandler::*hide_others)(), const qv::Ref<qv::Object>& panel);
    void close_lock_panels(void (MainMenuHandler::*hide)(),
                           void (MainMenuHandler::*hide_too)() = nullptr);
    void open_add_on_group(const std::vector<qv::Ref<qv::Object>>& group, bool customization_camera,
                           bool main_menu_camera);
    // levels
    void UnlockLevelButtons();
    void EnableLevelSelectImages(int levelIndex);
    void EnableLevelSelectImagesCountry(int levelIndex);
    void EnableLevelSelectImagesStunt(int levelIndex);
    void DisableAllLevelSelectImages();
    void DisableAllLevelSelectImagesCountry();
    void DisableAllLevelSelectImagesStunt();
    void load_mode_level(int mode_number, int level);
    qv::Routine LoadGameplayAfterDelay(float delay, std::string sceneName);
    // liveries
    void preview_livery(const std::vector<qv::MaterialRef>& materials,
                        const std::vector<qv::Ref<qv::Object>>& flags, int countdown_k);
    // add-ons
    void DisableAllTyres();
    void DisableAllPlates();
    // wallet: the ten unlock slots in one table (main_menu_handler_wallet.cpp)
    struct UnlockSlot;
    static std::span<const UnlockSlot> unlock_slots();
    void buy_unlock_slot(int slot);
    qv::Routine ShowNotEnoughCoinsNotification();
    void CheckAndDisableObjects();
    // rewards
    void CompleteMethod(bool complete);
    void RestoreModeUnlocks();
    void watch_mode_video(int mode);
    void mode_video_done(int mode, bool complete);
    void update_mode_button(int mode);
    void RestoreRewardedLivery();
    void start_countdown(int k);
    qv::Routine Reverse_Time(float duration) { return livery_countdown(1, duration); }
    qv::Routine Reverse_Time2(float duration) { return livery_countdown(2, duration); }
    qv::Routine Reverse_Time3(float duration) { return livery_countdown(3, duration); }
    qv::Routine Reverse_Time4(float duration) { return livery_countdown(4, duration); }
    qv::Routine Reverse_Time5(float duration) { return livery_countdown(5, duration); }
    qv::Routine Reverse_Time6(float duration) { return livery_countdown(6, duration); }
    qv::Routine livery_countdown(int k, float duration);
    void RewardedInterstitial_UAE(bool watched) { rewarded_livery(1, watched); }
    void RewardedInterstitial_UK(bool watched) { rewarded_livery(2, watched); }
    void RewardedInterstitial_BRAZIL(bool watched) { rewarded_livery(3, watched); }
    void RewardedInterstitial_ITALY(bool watched) { rewarded_livery(4, watched); }
    void RewardedInterstitial_SPAIN(bool watched) { rewarded_livery(5, watched); }
    void RewardedInterstitial_USALIVERY(bool watched) { rewarded_livery(6, watched); }
    void rewarded_livery(int k, bool watched);
    const UnlockSlot& livery_slot(int k) const;
    static void store_rewarded_livery(qv::Runtime& rt, int k, const std::string& item);
    void unlock_livery_view(int k);
    qv::Ref<MainMenuHandler> self();
    // settings
    void HideSettingsPanels();
    void QualitySettingsCheck();
};

}  // namespace qv::game
