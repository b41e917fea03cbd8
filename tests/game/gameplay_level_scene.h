/*
 * Builds the JSON of a complete level around one manager, ready to be passed to enter_level. The
 * manager's fields refer to other objects by name, so a name used there needs an object of that
 * name in the scene. Callers vary the level through two arguments: fields laid over the manager's
 * defaults and objects appended to the list, which is also a way to add the result of goal_object.
 */
#pragma once

#include <nlohmann/json.hpp>

#include "tests/game/gameplay_fixture.h"

namespace qv::game::testing {

// A level scene with a level manager wired to every panel it drives, three level objects in
// the career list and the car's rim and plate sets hidden as authored.
inline nlohmann::json level_scene(nlohmann::json extra_objects = nlohmann::json::array(),
                                  nlohmann::json manager_fields = nlohmann::json::object()) {
    nlohmann::json gm = {{"type", "GameManager"},
                         {"PauseMenu", "PauseMenu"},
                         {"MainMenuConfirm", "MainMenuConfirm"},
                         {"LoadingScreen", "LoadingScreen"},
                         {"SettingsPanels", "SettingsPanels"},
                         {"BackGroundPanels", "BackGroundPanels"},
                         {"Obj_Button", {"Objective"}},
                         {"AnotherObjArray", {"Hint"}},
                         {"ThirdObjArray", {"HUD"}},
                         {"ControllerPanel", "Controls"},
                         {"Drive", "Drive"},
                         {"Reverse", "Reverse"},
                         {"Levels", {"L0", "L1", "L2"}},
                         {"countDownText", "CountDownText"},
                         {"ScreenTransictionPanel", "Transition"},
                         {"BtnClick", "GM"},
                         {"gtrwheel", {"RimGTR"}},
                         {"lfawheels", {"RimLFA"}},
                         {"f1wheels", {"RimF1"}},
                         {"usanumberplate", {"PlateUSA"}},
                         {"uknumberplate", {"PlateUK"}},
                         {"uaenumberplate", {"PlateUAE"}}};
    // A given field replaces the default as a whole: passing "Levels" with one name leaves a list
    // of one, not of four. A field without a default, such as "StuntLevels", is simply added.
    for (auto& [k, v] : manager_fields.items()) gm[k] = v;
    // The authored states are part of what tests rely on. L0 to L2 all start active, so a hidden
    // one shows that the manager chose; the objective starts shown and the controls hidden, as at
    // the opening of a level.
    nlohmann::json objects = nlohmann::json::array({
        object("Analytics", true, {{{"type", "FirebaseInitializer"}}}),
        object("GM", true, {gm, {{"type", "AudioSource"}}}),
        object("PauseMenu", false),
        object("MainMenuConfirm", false),
        object("LoadingScreen", false),
        object("SettingsPanels", false),
        object("BackGroundPanels", true),
        object("Objective", true),
        object("Hint", true),
        object("HUD", false),
        object("Controls", false),
        object("Drive", true),
        object("Reverse", false),
        object("L0", true),
        object("L1", true),
        object("L2", true),
        text_object("CountDownText"),
        object("Transition", true,
               {{{"type", "Animator"},
                 {"clips", {{{"name", "Fade"}, {"trigger", "Transiction"}, {"length", 1}}}}}}),
    });
    // Rims start off twice over, as object and as renderer; the plates below have only the
    // object's state to change.
    for (const char* rim : {"RimGTR", "RimLFA", "RimF1"})
        objects.push_back(object(rim, false, {{{"type", "MeshRenderer"}, {"enabled", false}}}));
    for (const char* plate : {"PlateUSA", "PlateUK", "PlateUAE"})
        objects.push_back(object(plate, false));
    // Expects an array even for a single object, since iterating over a JSON object would append
    // its field values instead. Names should differ from those above, because fields and tests
    // find objects by name alone.
    for (auto& o : extra_objects) objects.push_back(o);
    return {{"objects", objects}};
}

// The level's goal: a trigger volume of `type` (LevelWin, LevelWinSecond, LevelWinThird) that
// shows "YouWin" and "Complete" and stops "PlayerCar"; the scene brings those three.
inline nlohmann::json goal_object(const char* type) {
    return object("Goal", true,
                  {{{"type", type},
                    {"YouWinPanel", "YouWin"},
                    {"MainPanel", "Complete"},
                    {"carController", "PlayerCar"}}});
}

}  // namespace qv::game::testing
