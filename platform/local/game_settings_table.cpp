/*
 * Lists the settings that the game reads itself and fills a GameSettings from a settings document
 * by that list. One shared table serves GameSettings::read, the check and the script lookup in
 * LocalServices, and the printed list of settings, so a key is declared in one place.
 */
#include "platform/local/game_settings_table.h"

namespace qv::platform {

const SettingsTable<GameSettings>& game_settings_table() {
    using C = GameSettings;
    // window.render_scale accepts any value and stores nothing: its entry is there so that the key
    // counts as declared and is listed. The table is static because declared_settings() hands out
    // pointers to its entries.
    static const SettingsTable<C> table({
        setting::text<C>("app.package_identifier", &C::package_identifier, "")
            .for_game()
            .noted("the store's name of the app (rate prompt, store links, preferences)"),
        setting::text<C>("app.store.developer_page", &C::developer_page, "").for_game(),
        setting::text<C>("app.store.app_page_prefix", &C::app_page_prefix, "")
            .for_game()
            .noted("followed by the package identifier, the app's store page"),
        setting::text<C>("ads.units.banner", &C::banner_unit, "")
            .for_game()
            .noted("ad unit ids, where the scene gives none"),
        setting::text<C>("ads.units.rectangle", &C::rectangle_unit, "").for_game(),
        setting::text<C>("ads.units.interstitial", &C::interstitial_unit, "").for_game(),
        setting::custom<C>(
            "window.render_scale", "a render scale (the window checks it)",
            [](const nlohmann::json&) { return true; }, nullptr,
            [](C&, const nlohmann::json&) {})
            .for_game()
            .default_shown("picked from the frame size")
            .noted("the window's world picture; --render-scale wins"),
        setting::text<C>("consent.test_device_id", &C::consent_test_device, "")
            .for_game()
            .noted("sent with every consent update, where the scene gives none"),
    });
    return table;
}

GameSettings GameSettings::read(const nlohmann::json& settings) {
    return game_settings_table().read({settings, {}}, nullptr);
}

}  // namespace qv::platform
