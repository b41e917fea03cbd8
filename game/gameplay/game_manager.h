#pragma once

#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/scene/assets.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"

namespace qv {
class Animator;
class AudioSource;
class Text;
}  // namespace qv

namespace qv::game {

class CarMaterialManager;
class CarMaterialManagerCountry;
class PoliceSirenSound;

// The level manager: brings a level up when its scene starts (ads, objective panel, the level
// object chosen by "LevelIndex", the start report, the stored look) and offers the pause,
// settings, restart, next-level and leave operations of the level's buttons.
class GameManager : public qv::Component {
public:
    static constexpr double kObjectiveSeconds = 6.0;
    static constexpr double kReturnToMenuSeconds = 7.0;
    static constexpr double kNextLevelSeconds = 4.0;

    qv::Ref<CarMaterialManager> carMaterialManager;
    qv::Ref<CarMaterialManagerCountry> carMaterialManagerCountry;
    // The level manager of the level scene now loaded; empty once that scene is gone.
    // Held by the running game, one per run: a new run starts with it empty.
    static qv::Ref<GameManager>& instance(qv::Runtime& rt) { return rt.instance<GameManager>(); }
    qv::Ref<qv::AudioSource> BtnClick;
    qv::Ref<qv::Object> PauseMenu;
    std::vector<qv::Ref<qv::Object>> Obj_Button;
    qv::Ref<qv::Object> LoadingScreen;
    qv::Ref<qv::Object> MainMenuConfirm;
    std::vector<qv::Ref<qv::Object>> AnotherObjArray;
    std::vector<qv::Ref<qv::Object>> ThirdObjArray;
    qv::Ref<qv::Object> ControllerPanel;
    std::vector<qv::Ref<qv::Object>> gtrwheel;
    std::vector<qv::Ref<qv::Object>> lfawheels;
    std::vector<qv::Ref<qv::Object>> f1wheels;
    std::vector<qv::Ref<qv::Object>> usanumberplate;
    std::vector<qv::Ref<qv::Object>> uknumberplate;
    std::vector<qv::Ref<qv::Object>> uaenumberplate;
    qv::Ref<qv::Object> SettingsPanels;
    qv::Ref<qv::Object> BackGroundPanels;
    qv::Ref<qv::Object> Drive;
    qv::Ref<qv::Object> Reverse;
    std::vector<qv::Ref<qv::Object>> Levels;
    std::vector<qv::Ref<qv::Object>> CountryLevels;
    std::vector<qv::Ref<qv::Object>> StuntLevels;
    qv::Ref<qv::Animator> ScreenTransictionPanel;
    qv::Ref<qv::Text> countDownText;

    void awake() override;
    void start() override;

    // Level play (objective, transition, drive direction, click sound).
    void ObjectivePanel(bool value);
    void StartTransiction();
    void DriveFunction();
    void ReverseFunction();
    void clickSound(const qv::AudioClipRef& clip);
    // The scene-bound form of clickSound: buttons name the clip from the content's assets.
    void clickSoundNamed(std::string clip);

    // Pause, settings, restart, next level and leaving.
    void PauseMenuFun();
    void ResumeMenuFun();
    void ConfirmMainMenu();
    void CancelMainMenu();
    void GoToMainMenu();
    void Restart();
    void RestartCurrentScene();
    void Nextlevel();
    void NextLevel();
    void QuitFunction();
    void Settings_GamePlay();
    void Settings_Back();

    // The siren button: the siren of the player's car, not of every car of the mode. That is
    // the car being driven; while none is (a switch point's hand-over, the win), the car the
    // player last drove.
    void ToggleSiren();
    // A switch point's hand-over: the car the player arrived in stays the player's until
    // TakeOver, which passes the player, and a siren that sounds, to the car that takes over.
    void NotePlayerCar(qv::Object& car);
    void TakeOver(qv::Object& car);

    // The level's double-coins button: asks the menu controller's rewarded doubling.
    void Double_Coin();

    static void bind(qv::Binder<GameManager>& b);

private:
    void EnableWheels(const std::vector<qv::Ref<qv::Object>>& list);
    void EnableNumberPlates(const std::vector<qv::Ref<qv::Object>>& list);
    void ShowLevel(int n);
    void DressCar();
    // The largest level list of the scene; 0 when the scene keeps no level lists.
    std::size_t LevelCount() const;

    // Leaving the level (home, restart, next level) ends what the level still had pending: its
    // timer, which would otherwise time out behind the loading screen, and the steps of a win
    // (the completion panel's delay and the next-level countdown), which would load the next
    // level over the menu.
    void LeaveLevel();

    PoliceSirenSound* player_siren();

    qv::Routine ObjectiveRoutine();
    qv::Routine ReturnToMenuRoutine(double delay);
    qv::Routine NextLevelCountdown(double duration);

    // A second tap on a next-level button, or a button during the completion countdown, would
    // otherwise raise "LevelIndex" twice and skip a level.
    bool countdown_running_ = false;
    bool next_level_requested_ = false;
    bool leaving_ = false;
    qv::Scheduler::Id countdown_ = 0;
    qv::Ref<qv::Object> player_car_;  // the car the player drives or last drove
};

}  // namespace qv::game
