#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace qv::platform {

// The settings of a deployment that the game and the apps read themselves, from the same
// settings document as the services (the declarations are with theirs, in
// platform/local/game_settings_table.h). A value that is absent or of the wrong kind reads as
// its default; LocalServices reports the wrong ones once at start.
struct GameSettings {
    std::string package_identifier;   // app.package_identifier
    std::string developer_page;       // app.store.developer_page
    std::string app_page_prefix;      // app.store.app_page_prefix
    std::string banner_unit;          // ads.units.banner
    std::string rectangle_unit;       // ads.units.rectangle
    std::string interstitial_unit;    // ads.units.interstitial
    std::string consent_test_device;  // consent.test_device_id

    static GameSettings read(const nlohmann::json& settings);
};

}  // namespace qv::platform
