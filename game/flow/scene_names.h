#pragma once

#include <string_view>
#include <vector>

#include "game/progress/keys.h"

namespace qv::game {

inline constexpr std::string_view kSplashScene = "Splash";
inline constexpr std::string_view kMainMenuScene = "MainMenu";

// A scene the game loads by name, and what in a scene makes it do so: a component of the type,
// or, with `op`, a binding that calls that operation of it.
struct SceneLoad {
    std::string_view component;
    std::string_view op;  // empty: the component itself
    std::string_view scene;
};

// Every one of them; the build list must hold each scene the content's components load.
inline std::vector<SceneLoad> SceneLoads() {
    std::vector<SceneLoad> out{{"GDPRScript", "", kSplashScene},
                               {"GameManager", "", kMainMenuScene}};
    // The menu's three level loads, one a mode: LoadLevel, LoadLevel2 and LoadLevel3.
    for (auto [op, mode] : {std::pair{"LoadLevel", 2}, {"LoadLevel2", 3}, {"LoadLevel3", 1}})
        out.push_back({"MainMenuHandler", op, mode_by_number(mode)->scene});
    return out;
}

}  // namespace qv::game
