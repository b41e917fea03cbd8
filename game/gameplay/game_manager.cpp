/*
 * Carries a level scene from its loading to its departure. On start it shows the level object
 * picked by the stored index, dresses the car from the stored choices and schedules the objective
 * panel, while the panels' buttons reach the other methods through the names given in bind. Home,
 * both restarts and the next level pass through LeaveLevel, which ends the timer and the pending
 * steps of a win before another scene is loaded. Moving on means storing a new index and reloading
 * the same scene, whose start then shows the next level. The flags next_level_requested_ and
 * leaving_ are only ever set here, so they hold for the rest of this component's life.
 */
#include "game/gameplay/game_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/frame_countdown.h"
#include "engine/physics/car_controller.h"
#include "engine/prefs/preferences.h"
#include "engine/render/animator.h"
#include "engine/render/render.h"
#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"
#include "game/ads/adsmanager.h"
#include "game/ads/remote_config_manager.h"
#include "game/flow/scene_names.h"
#include "game/gameplay/completion_trigger.h"
#include "game/gameplay/count_down.h"
#include "game/menu/main_menu_handler.h"
#include "game/progress/counters.h"
#include "game/progress/keys.h"
#include "game/services/firebase_initializer.h"
#include "game/vehicle/car_material_manager.h"
#include "game/vehicle/car_material_manager_country.h"
#include "game/vehicle/police_siren_sound.h"

namespace qv::game {

namespace {

// Passed to the Animator by name, so the spelling has to stay the same on both sides.
constexpr const char* kTransictionTrigger = "Transiction";
constexpr std::string_view kCountdownPrefix = "Level starting in ";
constexpr std::string_view kCountdownSuffix = " seconds";
// Replaces the whole countdown text at the end, without the prefix and suffix.
constexpr const char* kCountdownDone = "0";

template <class F>
void ads(Runtime& rt, F&& fn) {
    RemoteConfigManager::instance(rt).with(fn);
}

}  // namespace

void GameManager::awake() {
    // shared_from_this gives a pointer to the base class, hence the cast; it also needs a
    // shared_ptr to own this component already, so this cannot move to the constructor.
    instance(runtime()) = Ref<GameManager>(std::static_pointer_cast<GameManager>(shared_from_this()));
    // The loading rectangle requested here stays until ObjectivePanel hides it, which start
    // schedules for kObjectiveSeconds later.
    ads(runtime(), [](RemoteConfigManager& p) {
        p.ShowAdaptiveBanner_Gameplay();
        p.ShowRectangle_Loading();
    });
}

void GameManager::start() {
    start_routine(ObjectiveRoutine());
    auto& prefs = runtime().prefs();
    ShowLevel(get(prefs, keys::LevelIndex));
    const std::string mode = get(prefs, keys::Mode);
    const int level = get(prefs, keys::LevelIndexReported);
    FirebaseInitializer::instance(runtime()).with(
        [&](FirebaseInitializer& f) { f.Analytics_Events_Mode_Level_Started(mode, level); });
    DressCar();
}

Routine GameManager::ObjectiveRoutine() {
    co_await seconds(kObjectiveSeconds);
    ObjectivePanel(true);
}

// Applies one index to all three lists, so each list shows its own level n and hides the rest.
// With n = 2 and lists of 5, 3 and 0 entries, the third object of the first two lists comes up. A
// negative n, or one past the end of a list, leaves that list with nothing shown.
void GameManager::ShowLevel(int n) {
    for (auto* list : {&Levels, &StuntLevels, &CountryLevels})
        for (std::size_t i = 0; i < list->size(); ++i)
            show((*list)[i], n >= 0 && i == static_cast<std::size_t>(n));
}

// Rims and plates are only switched on here, never off: a stored value that matches none of the
// known ones leaves the car with what the scene gives it.
void GameManager::DressCar() {
    auto& prefs = runtime().prefs();

    const std::string rim = get(prefs, keys::WheelSelectionLevelStart);
    if (rim == values::RimGTR)
        EnableWheels(gtrwheel);
    else if (rim == values::RimLFA)
        EnableWheels(lfawheels);
    else if (rim == values::RimF1)
        EnableWheels(f1wheels);

    // A fresh install's car wears the plates the garage shows it with, not none.
    const std::string plate = get(prefs, keys::NumberPlate);
    if (plate == values::PlateUSA)
        EnableNumberPlates(usanumberplate);
    else if (plate == values::PlateUK)
        EnableNumberPlates(uknumberplate);
    else if (plate == values::PlateUAE)
        EnableNumberPlates(uaenumberplate);

    // Blue is the fallback: any stored paint other than black ends up there.
    const bool black = get(prefs, keys::CarMaterialLevelStart) == values::PaintBlack;
    carMaterialManager.with([black](CarMaterialManager& m) {
        if (black)
            m.SetBlackMaterials();
        else
            m.SetBlueMaterials();
    });

    const std::string livery = get(prefs, keys::CarMaterials);
    carMaterialManagerCountry.with(
        [&livery](CarMaterialManagerCountry& m) { m.ApplyStoredLivery(livery); });
}

// Switches on both the object and its MeshRenderer, since an active object whose renderer is
// disabled would still not be drawn. Empty references in the list are skipped.
void GameManager::EnableWheels(const std::vector<Ref<Object>>& list) {
    for (const auto& o : list) {
        Object* obj = o.get();
        if (!obj) continue;
        obj->set_active(true);
        if (auto* r = obj->get_component<MeshRenderer>()) r->set_enabled(true);
    }
}

void GameManager::EnableNumberPlates(const std::vector<Ref<Object>>& list) {
    show_all(list, true);
}

std::size_t GameManager::LevelCount() const {
    return std::max({Levels.size(), CountryLevels.size(), StuntLevels.size()});
}

// --- level play ------------------------------------------------------------------------------

void GameManager::ObjectivePanel(bool value) {
    // True hides the first two groups and shows the third with the controller panel; false does
    // the reverse. All four switch in the same call, so the two sets are not left on screen
    // together.
    show_all(Obj_Button, !value);
    show_all(AnotherObjArray, !value);
    show_all(ThirdObjArray, value);
    show(ControllerPanel, value);
    // The rectangle goes whatever the flags say: it was the loading rectangle.
    Adsmanager::instance(runtime()).with([](Adsmanager& a) { a.RectangleBannerHide(); });
    ads(runtime(), [](RemoteConfigManager& p) { p.ShowTopBanner_GamePlay(); });
}

void GameManager::StartTransiction() {
    ScreenTransictionPanel.with([](Animator& a) { a.set_trigger(kTransictionTrigger); });
}

void GameManager::DriveFunction() {
    show(Drive, true);
    show(Reverse, false);
}

void GameManager::ReverseFunction() {
    show(Reverse, true);
    show(Drive, false);
}

void GameManager::clickSound(const AudioClipRef& clip) {
    BtnClick.with([&clip](AudioSource& s) { s.play_one_shot(clip); });
}

// A name the assets do not know is logged as an error and no sound is played.
void GameManager::clickSoundNamed(std::string clip) {
    if (auto c = runtime().assets().clip(clip))
        clickSound(c);
    else
        runtime().log().error("GameManager.clickSound: no clip '" + clip + "'");
}

// --- pause, settings, restart, next level, leaving -------------------------------------------

void GameManager::PauseMenuFun() {
    // Scale 0 also holds the waits of this class that count in scaled time, such as the one before
    // the objective panel. ResumeMenuFun sets the scale to 1, not to whatever it was before the
    // pause.
    runtime().set_time_scale(0);
    show(PauseMenu, true);
    ads(runtime(), [](RemoteConfigManager& p) {
        p.Show_Admob_Interstitial_Pause();
        p.ShowAdaptiveBanner_Gameplay();
        p.ShowRectangle_Pause();
    });
}

void GameManager::ResumeMenuFun() {
    runtime().set_time_scale(1);
    show(PauseMenu, false);
    ads(runtime(), [](RemoteConfigManager& p) {
        p.HideRectangle();
        p.ShowTopBanner_GamePlay();
    });
}

// Leaves the time scale alone, so a game paused by PauseMenuFun stays paused while the question is
// up, and CancelMainMenu can simply swap the panels back.
void GameManager::ConfirmMainMenu() {
    show(MainMenuConfirm, true);
    show(PauseMenu, false);
}

void GameManager::CancelMainMenu() {
    show(MainMenuConfirm, false);
    show(PauseMenu, true);
}

// Meant to run before the time scale is raised or a scene is loaded, as its callers do. Raising
// leaving_ also makes Nextlevel refuse a new countdown from then on, which matters during the long
// wait behind the loading screen.
void GameManager::LeaveLevel() {
    leaving_ = true;
    for (CountDown* timer : runtime().find_components<CountDown>()) timer->stop_clock();
    for (CompletionTrigger* goal : runtime().find_components<CompletionTrigger>())
        goal->cancel_invokes();
    stop_routine(countdown_);
    countdown_ = 0;
    countdown_running_ = false;
}

void GameManager::GoToMainMenu() {
    // Comes before the scale goes back to 1, as a level timer held by the pause would otherwise
    // start running again.
    LeaveLevel();
    // Scale 1 before the wait, so the wait runs even from the pause panel.
    runtime().set_time_scale(1);
    show(MainMenuConfirm, false);
    show(LoadingScreen, true);
    ads(runtime(), [](RemoteConfigManager& p) {
        p.Show_Admob_Interstitial_Home();
        p.ShowAdaptiveBanner_Gameplay();
        p.ShowRectangle_Loading();
    });
    start_routine(ReturnToMenuRoutine(kReturnToMenuSeconds));
}

Routine GameManager::ReturnToMenuRoutine(double delay) {
    co_await seconds(delay);
    runtime().load_scene(std::string(kMainMenuScene));
    // Set again so that a scale changed during the wait is not carried into the menu.
    runtime().set_time_scale(1);
    show(LoadingScreen, false);
}

// Reloads the active scene without touching the stored index, so the same level comes up again.
// The scale returns to 1 because both the pause panel and a time-out leave it at 0.
void GameManager::Restart() {
    LeaveLevel();
    ads(runtime(), [](RemoteConfigManager& p) { p.Show_Admob_Interstitial_Restart(); });
    runtime().load_scene(runtime().active_scene_index());
    runtime().set_time_scale(1);
}

// The same reload with no interstitial and no change to the time scale.
void GameManager::RestartCurrentScene() {
    LeaveLevel();
    runtime().load_scene(runtime().active_scene_index());
}

void GameManager::Nextlevel() {
    if (countdown_running_ || next_level_requested_ || leaving_) return;
    countdown_running_ = true;
    countdown_ = start_routine(NextLevelCountdown(kNextLevelSeconds));
}

// Writes the text before taking off the frame's time, so the first frame shows the full duration.
// A NextLevel call from elsewhere, or leaving the level, stops this routine through LeaveLevel.
Routine GameManager::NextLevelCountdown(double duration) {
    FrameCountdown count(duration);
    while (count.running()) {
        const int left = count.seconds_left();
        countDownText.with([left](Text& text) {
            text.text = std::string(kCountdownPrefix) + std::to_string(left) +
                        std::string(kCountdownSuffix);
        });
        count.step(runtime().clock().delta_time_exact());
        co_await next_frame();
    }
    countDownText.with([](Text& text) { text.text = kCountdownDone; });
    countdown_running_ = false;
    // Cleared before NextLevel, which calls LeaveLevel: with the id still set, LeaveLevel would
    // stop the very routine that is executing it.
    countdown_ = 0;
    NextLevel();
}

// Goes on at once, whether called at the end of the countdown or directly by a button; the flag
// turns a second call into a no-op.
void GameManager::NextLevel() {
    if (next_level_requested_) return;
    next_level_requested_ = true;
    auto& prefs = runtime().prefs();
    // Saturating, so a stored value at the top of the int range does not overflow.
    const int next = saturating_add(get(prefs, keys::LevelIndexReported), 1);
    // After the last level of the mode there is nothing to reload into: an empty level would
    // leave the player stranded, so the mode ends in the menu instead. A scene without level
    // lists has no last level and always reloads.
    const std::size_t count = LevelCount();
    // With a count of 10, a stored 8 gives 9 and reloads, while a stored 9 gives 10 and ends in
    // the menu with LevelIndex unchanged. The sign is tested before the cast, which would turn a
    // negative number into a huge one.
    if (count > 0 && (next < 0 || static_cast<std::size_t>(next) >= count)) {
        runtime().log().info("GameManager: last level of the mode done, back to the menu");
        GoToMainMenu();
        return;
    }
    LeaveLevel();
    set(prefs, keys::LevelIndex, next);
    // The new index has to be stored before this, because start reads it when the scene comes up
    // again.
    runtime().load_scene(runtime().active_scene_index());
    ads(runtime(), [](RemoteConfigManager& p) { p.Show_Admob_Interstitial_Next(); });
}

void GameManager::QuitFunction() {
    runtime().quit();
}

void GameManager::Settings_GamePlay() {
    show(SettingsPanels, true);
    show(BackGroundPanels, false);
    ads(runtime(), [](RemoteConfigManager& p) {
        p.ShowAdaptiveBanner_Gameplay();
        p.ShowRectangle_Setting();
    });
}

// Restores the same ads as ResumeMenuFun but not the time scale, so settings opened from a paused
// game return to a paused game.
void GameManager::Settings_Back() {
    show(SettingsPanels, false);
    show(BackGroundPanels, true);
    ads(runtime(), [](RemoteConfigManager& p) {
        p.HideRectangle();
        p.ShowTopBanner_GamePlay();
    });
}

// Looks through the levels now active for cars that have both a controller and a siren and do not
// drive themselves. The first one being driven wins and is remembered in player_car_; failing
// that, the remembered car's siren is used, then the only candidate. Two undriven cars with none
// remembered give null, as there is no telling which is the player's.
PoliceSirenSound* GameManager::player_siren() {
    PoliceSirenSound* driven = nullptr;
    PoliceSirenSound* only = nullptr;
    int player_cars = 0;
    for (auto* list : {&Levels, &StuntLevels, &CountryLevels})
        for (const auto& level : *list) {
            Object* shown = level.get();
            if (!shown || !shown->active_in_hierarchy()) continue;
            shown->walk([&](Object& car) {
                auto* controller = car.get_component<CarController>();
                auto* siren = car.get_component<PoliceSirenSound>();
                if (!controller || !siren || controller->selfDriven) return;
                if (controller->driven() && !driven) {
                    driven = siren;
                    player_car_ = car.ref();
                }
                ++player_cars;
                // Holds the last candidate seen, so it means something only when player_cars is 1.
                only = siren;
            });
        }
    if (driven) return driven;
    if (Object* car = player_car_.get())
        if (auto* siren = car->get_component<PoliceSirenSound>()) return siren;
    // Not driving yet or any more, and never seen driving: a level has one car for the player.
    return player_cars == 1 ? only : nullptr;
}

void GameManager::ToggleSiren() {
    if (PoliceSirenSound* siren = player_siren()) siren->ToggleSiren();
}

void GameManager::NotePlayerCar(Object& car) {
    player_car_ = car.ref();
}

void GameManager::TakeOver(Object& car) {
    // Read before player_car_ changes: when no car is driven, player_siren falls back on that
    // field and would return the new car's siren.
    PoliceSirenSound* left = player_siren();
    player_car_ = car.ref();
    auto* next = car.get_component<PoliceSirenSound>();
    // The siren is the player's, not the car's: one left on behind would sound on for good.
    if (!left || left == next || !left->isSirenOn) return;
    // ToggleSiren flips the state, so each call is guarded by isSirenOn: the old siren is known to
    // be on here, and the new one is flipped only if it is off. A new car without a siren just
    // leaves the old one silenced.
    left->ToggleSiren();
    if (next && !next->isSirenOn) next->ToggleSiren();
}

void GameManager::Double_Coin() {
    // Reaches the menu's reward without its controller, which is gone with the menu scene;
    // nothing happens when no menu has been created in this run.
    MainMenuHandler::DoubleYourCoinsFromLevel(runtime());
}

// The strings are the names by which content refers to fields and operations. "clickSound" is
// bound to the form that takes a clip name, and "Nextlevel" and "NextLevel" differ only in case:
// the first starts the countdown, the second moves on at once.
void GameManager::bind(Binder<GameManager>& b) {
    using G = GameManager;
    b.field("carMaterialManager", &G::carMaterialManager)
        .field("carMaterialManagerCountry", &G::carMaterialManagerCountry)
        .field("BtnClick", &G::BtnClick)
        .field("PauseMenu", &G::PauseMenu)
        .field("Obj_Button", &G::Obj_Button)
        .field("LoadingScreen", &G::LoadingScreen)
        .field("MainMenuConfirm", &G::MainMenuConfirm)
        .field("AnotherObjArray", &G::AnotherObjArray)
        .field("ThirdObjArray", &G::ThirdObjArray)
        .field("ControllerPanel", &G::ControllerPanel)
        .field("gtrwheel", &G::gtrwheel)
        .field("lfawheels", &G::lfawheels)
        .field("f1wheels", &G::f1wheels)
        .field("usanumberplate", &G::usanumberplate)
        .field("uknumberplate", &G::uknumberplate)
        .field("uaenumberplate", &G::uaenumberplate)
        .field("SettingsPanels", &G::SettingsPanels)
        .field("BackGroundPanels", &G::BackGroundPanels)
        .field("Drive", &G::Drive)
        .field("Reverse", &G::Reverse)
        .field("Levels", &G::Levels)
        .field("CountryLevels", &G::CountryLevels)
        .field("StuntLevels", &G::StuntLevels)
        .field("ScreenTransictionPanel", &G::ScreenTransictionPanel)
        .field("countDownText", &G::countDownText)
        .op("ObjectivePanel", &G::ObjectivePanel)
        .op("StartTransiction", &G::StartTransiction)
        .op("DriveFunction", &G::DriveFunction)
        .op("ReverseFunction", &G::ReverseFunction)
        .op("clickSound", &G::clickSoundNamed)
        .op("PauseMenuFun", &G::PauseMenuFun)
        .op("ResumeMenuFun", &G::ResumeMenuFun)
        .op("ConfirmMainMenu", &G::ConfirmMainMenu)
        .op("CancelMainMenu", &G::CancelMainMenu)
        .op("GoToMainMenu", &G::GoToMainMenu)
        .op("Restart", &G::Restart)
        .op("RestartCurrentScene", &G::RestartCurrentScene)
        .op("Nextlevel", &G::Nextlevel)
        .op("NextLevel", &G::NextLevel)
        .op("QuitFunction", &G::QuitFunction)
        .op("Settings_GamePlay", &G::Settings_GamePlay)
        .op("Settings_Back", &G::Settings_Back)
        .op("ToggleSiren", &G::ToggleSiren)
        .op("Double_Coin", &G::Double_Coin);
}
QV_COMPONENT(GameManager);

}  // namespace qv::game
