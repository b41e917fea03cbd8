/*
 * Handles the menu's quality choice, button sounds, music, store links and quitting. A quality
 * choice is stored counting from 1, while the marker list and the engine's quality level count
 * from 0; SettingsPanel stores and marks a choice, and QualitySettingsCheck later reads it back,
 * marks it and applies it. The store links come from the game settings, and an empty one is logged
 * instead of opened.
 */
#include <cstdio>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/runtime.h"
#include "game/menu/main_menu_handler.h"
#include "game/menu/main_menu_handler_internal.h"
#include "game/progress/keys.h"
#include "platform/game_settings.h"

namespace qv::game {

using namespace menu_detail;

namespace {

constexpr int kQualityChoices = 3;

// Percent-encodes everything but the unreserved characters, so an identifier can only ever be
// one query value of the store link.
std::string url_escape(const std::string& text) {
    std::string out;
    // Read as unsigned char because a negative char would be widened with its sign and print as
    // eight hex digits instead of two.
    for (unsigned char ch : text) {
        const bool unreserved = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                                (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == '_' ||
                                ch == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(ch));
        } else {
            // Room for the percent sign, two hex digits and the terminator: a space, for example,
            // becomes %20.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", ch);
            out += buf;
        }
    }
    return out;
}

}  // namespace

// Takes 1 to 3; any other index only clears the markers and leaves the stored choice alone. The
// quality level itself is not changed here.
void MainMenuHandler::SettingsPanel(int index) {
    HideSettingsPanels();
    if (index < 1 || index > kQualityChoices) return;
    // A marker list shorter than the choices costs only the marker, as the choice is still stored
    // below.
    if (static_cast<std::size_t>(index - 1) < settingsPanels.size())
        show(settingsPanels[index - 1], true);
    auto& prefs = runtime().prefs();
    set(prefs, keys::QualitySettings, index);
    prefs.flush();
}

void MainMenuHandler::HideSettingsPanels() {
    show_all(settingsPanels, false);
}

// A stored 2 gives marker 1, which shows settingsPanels[1] and sets level 1. A stored 0 gives -1
// and changes nothing. No other marker is hidden here, so one already showing stays up.
void MainMenuHandler::QualitySettingsCheck() {
    const int marker = get(runtime().prefs(), keys::QualitySettings) - 1;
    if (marker >= 0 && static_cast<std::size_t>(marker) < settingsPanels.size())
        show(settingsPanels[marker], true);
    // The choice marked is the one in force: each quality button passes its choice less one to
    // QualitySetting, and so does a new start, or the settings would mark "Low" over "High".
    if (marker >= 0 && marker < kQualityChoices) QualitySetting(marker);
}

void MainMenuHandler::QualitySetting(int index) {
    runtime().set_quality_level(index);
}

void MainMenuHandler::clickSound(const AudioClipRef& click) {
    if (AudioSource* source = BtnClick.get()) source->play_one_shot(click);
}

// Looks the clip up by name and hands it to clickSound; an unknown name is logged and the click
// stays silent.
void MainMenuHandler::clickSoundNamed(std::string click) {
    if (auto clip = runtime().assets().clip(click)) {
        clickSound(clip);
    } else {
        runtime().log().error("MainMenuHandler.clickSound: no clip '" + click + "'");
    }
}

void MainMenuHandler::OnMusic() {
    if (AudioSource* music = Settingsound.get()) music->play();
}

void MainMenuHandler::OffMusic() {
    if (AudioSource* music = Settingsound.get()) music->stop();
}

void MainMenuHandler::Moregames() {
    const std::string page = platform::GameSettings::read(runtime().settings()).developer_page;
    if (page.empty()) {
        runtime().log().error("MainMenuHandler.Moregames: no app.store.developer_page setting");
        return;
    }
    runtime().open_url(page);
}

void MainMenuHandler::RateusPanel() {
    const std::string prefix = platform::GameSettings::read(runtime().settings()).app_page_prefix;
    if (prefix.empty()) {
        runtime().log().error("MainMenuHandler.RateusPanel: no app.store.app_page_prefix setting");
        return;
    }
    // Only the identifier is escaped: the prefix holds the link's own separators, which escaping
    // would break.
    runtime().open_url(prefix + url_escape(runtime().app_identifier()));
}

void MainMenuHandler::QuitGame() {
    runtime().quit();
}

}  // namespace qv::game
