/*
 * Drives the level pickers of the menu's three modes and carries the player from a picked level
 * into its scene. Stored progress decides how many buttons of each set can be pressed, and a click
 * moves that mode's highlight. load_mode_level stores the level index, clears the panels and
 * starts LoadGameplayAfterDelay, which requests the scene but withholds its activation. After the
 * delay the routine shows the start panel, and the tap on its button lets the scene activate.
 */
#include <algorithm>

#include "engine/prefs/preferences.h"
#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"
#include "game/menu/main_menu_handler.h"
#include "game/menu/main_menu_handler_internal.h"
#include "game/progress/keys.h"

namespace qv::game {

using namespace menu_detail;
using RC = RemoteConfigManager;

namespace {

// Opens the first `open` buttons of a set and hides their lock images; the rest stay closed
// and their lock images as authored.
void open_level_buttons(const std::vector<Ref<Button>>& set, const std::vector<Ref<Object>>& locks,
                        int open) {
    // Closing the whole set first keeps a repeat call correct when fewer buttons are to be open
    // than before.
    for (const auto& b : set) set_interactable(b, false);
    // The test for zero or below comes before the conversion to an unsigned size: -1 would
    // otherwise turn into a huge number and open every button. With 10 buttons, 12 gives 10 and 4
    // gives 4.
    const std::size_t n = open <= 0 ? 0 : std::min<std::size_t>(open, set.size());
    for (std::size_t i = 0; i < n; ++i) {
        set_interactable(set[i], true);
        if (i < locks.size()) show(locks[i], false);
    }
}

void hide_highlights(const std::vector<Ref<Object>>& first,
                     const std::vector<Ref<Object>>& second) {
    for (std::size_t i = 0; i < first.size(); ++i) {
        show(first[i], false);
        if (i < second.size()) show(second[i], false);
    }
}

// An index outside a list shows nothing from that list.
void show_highlight(const std::vector<Ref<Object>>& list, int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < list.size()) show(list[index], true);
}

}  // namespace

void MainMenuHandler::UnlockLevelButtons() {
    auto& prefs = runtime().prefs();
    open_level_buttons(buttons, LockImages, get(prefs, keys::LevelsUnlocked1));
    open_level_buttons(buttons2, LockImages2, get(prefs, keys::LevelsUnlocked2));
    open_level_buttons(buttons3, LockImages3, get(prefs, keys::LevelsUnlocked3));
}

void MainMenuHandler::OnLevelButtonClick(int levelIndex) {
    DisableAllLevelSelectImages();
    EnableLevelSelectImages(levelIndex);
}

void MainMenuHandler::OnLevelButtonClickCountry(int levelIndex) {
    DisableAllLevelSelectImagesCountry();
    EnableLevelSelectImagesCountry(levelIndex);
}

void MainMenuHandler::OnLevelButtonClickStunt(int levelIndex) {
    DisableAllLevelSelectImagesStunt();
    EnableLevelSelectImagesStunt(levelIndex);
}

void MainMenuHandler::EnableLevelSelectImages(int levelIndex) {
    show_highlight(levelSelectImages, levelIndex);
    show_highlight(levelSelectImages2, levelIndex);
}

void MainMenuHandler::EnableLevelSelectImagesCountry(int levelIndex) {
    show_highlight(levelSelectImagesCountry, levelIndex);
    show_highlight(levelSelectImagesCountry2, levelIndex);
}

void MainMenuHandler::EnableLevelSelectImagesStunt(int levelIndex) {
    show_highlight(levelSelectImagesStunt, levelIndex);
    show_highlight(levelSelectImagesStunt2, levelIndex);
}

void MainMenuHandler::DisableAllLevelSelectImages() {
    hide_highlights(levelSelectImages, levelSelectImages2);
}

void MainMenuHandler::DisableAllLevelSelectImagesCountry() {
    hide_highlights(levelSelectImagesCountry, levelSelectImagesCountry2);
}

void MainMenuHandler::DisableAllLevelSelectImagesStunt() {
    hide_highlights(levelSelectImagesStunt, levelSelectImagesStunt2);
}

// mode_number has to be one that mode_by_number can resolve, since the result is read at once for
// the scene and the label.
void MainMenuHandler::load_mode_level(int mode_number, int level) {
    const ModeInfo* mode = mode_by_number(mode_number);
    set(runtime().prefs(), keys::LevelIndex, level);
    // Comes before start_routine so that the hiding cannot undo the Loading panel the routine
    // shows.
    Hideallpanels();
    start_routine(
        LoadGameplayAfterDelay(static_cast<float>(kLevelLoadingSeconds), std::string(mode->scene)));
    const std::string label(mode->label);
    FirebaseInitializer::instance(runtime()).with(
        [&](FirebaseInitializer& f) { f.Analytics_Events_Mode_Level_Started(label, level); });
}

// sceneName is taken by value because the routine outlives the call that started it; its frame
// keeps the copy across co_await.
Routine MainMenuHandler::LoadGameplayAfterDelay(float delay, std::string sceneName) {
    ask(runtime(), &RC::Show_Admob_Interstitial_MainMenu_Gameplay);
    ask(runtime(), &RC::ShowRectangle_Loading);
    show(Loading, true);
    // The level is built behind the loading panel and held until the player taps start.
    std::shared_ptr<AsyncLoad> load = runtime().load_scene_async(sceneName);
    if (load) {
        load->allow_activation(false);
        load->expect_wait(runtime().clock().time(), delay);
    }
    // Only the fixed delay is awaited, not the load, so the start panel can appear while the scene
    // is still loading. Activation waits for the tap in any case.
    co_await seconds(delay);
    show(Loading, false);
    show(TapToPlayPanel, true);
    show_all(Extras, true);
    if (Button* start = StartButton.get()) {
        // The listener holds the load, not the controller: the controller goes with the menu.
        // The button goes with the menu scene, long before the run ends.
        start->add_listener([load, rt = &runtime()] {
            // When no load was obtained, the tap only asks for the ad rectangle to be hidden.
            if (load) load->allow_activation(true);
            ask(*rt, &RC::HideRectangle);
        });
    }
}

void MainMenuHandler::HideCareerPanel() {
    show(SelectState, false);
    show(SelectState2, false);
}

void MainMenuHandler::HideCountryPanel() {
    show(SelectStateCountry, false);
    show(SelectStateCountry2, false);
}

void MainMenuHandler::HideStuntPanel() {
    show(SelectStateStunt, false);
    show(SelectStateStunt2, false);
}

}  // namespace qv::game
