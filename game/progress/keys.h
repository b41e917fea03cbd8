#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/prefs/preferences.h"

namespace qv::game {

// Every key the game keeps in the progress store, with its type and the value a read gets when
// the key is absent. Game code names keys only through these constants, so a key's spelling and
// default live in one place. No key is ever deleted.
struct IntKey {
    std::string_view name;
    int fallback;
};

struct StringKey {
    std::string_view name;
    std::string_view fallback;
};

namespace keys {

inline constexpr IntKey Coins{"Coins", 0};
// The play mode last chosen in the menu, by name (see ModeInfo::name).
inline constexpr StringKey Mode{"Mode", ""};
// 1 when a level scene picks the level object to show; analytics reports read it with 0
// (LevelIndexReported) so an absent key reports level 0.
inline constexpr IntKey LevelIndex{"LevelIndex", 1};
inline constexpr IntKey LevelIndexReported{"LevelIndex", 0};
inline constexpr IntKey LevelsUnlocked1{"levelsUnlocked1", 1};
inline constexpr IntKey LevelsUnlocked2{"levelsUnlocked2", 1};
inline constexpr IntKey LevelsUnlocked3{"levelsUnlocked3", 1};
inline constexpr IntKey ModeUnlocked{"ModeUnlocked", 0};
inline constexpr IntKey ModeUnlocked2{"ModeUnlocked2", 0};
// The livery last opened by a rewarded interstitial: 1 UAE, 2 UK, 3 Brazil, 4 Italy, 5 Spain,
// 6 USA; 0 none.
inline constexpr IntKey Rewarded{"Rewarded", 0};
// The calendar item last won: 1 Brazil skin, 2 rim, 3 number plate; 0 none.
inline constexpr IntKey RewardsSkins{"Rewards_Skins", 0};
// Item names joined by ","; read only when present (UnlockManager).
inline constexpr StringKey UnlockedItems{"UnlockedItems", ""};
inline constexpr IntKey QualitySettings{"QualitySettings", 0};
// The paint: "black", anything else is blue. The paint component reads "blue", the level
// manager "Blue" (CarMaterialLevelStart); both mean blue.
inline constexpr StringKey CarMaterial{"car_material", "blue"};
inline constexpr StringKey CarMaterialLevelStart{"car_material", "Blue"};
inline constexpr StringKey CarMaterials{"car_materials", "CanadaMaterial"};
// Rims and plates: the swap components read their own default, the level manager reads empty.
inline constexpr StringKey WheelSelection{"WheelSelection", "GTR"};
inline constexpr StringKey WheelSelectionLevelStart{"WheelSelection", ""};
inline constexpr StringKey NumberPlate{"NUMBERPLATE", "USA"};
inline constexpr StringKey NumberPlateLevelStart{"NUMBERPLATE", ""};
// Written by the two-colour car switch, never read.
inline constexpr StringKey SelectedCarColor{"selectedCarColor", ""};

}  // namespace keys

// Values the store holds under the string keys.
namespace values {

inline constexpr std::string_view CountryPoliceCarMode = "CountryPoliceCarMode";
inline constexpr std::string_view PoliceCarMode = "PoliceCarMode";
inline constexpr std::string_view StuntsMode = "StuntsMode";

inline constexpr std::string_view PaintBlue = "blue";
inline constexpr std::string_view PaintBlack = "black";

inline constexpr std::string_view UAEMaterial = "UAEMaterial";
inline constexpr std::string_view UKMaterial = "UKMaterial";
inline constexpr std::string_view BrazilMaterial = "BrazilMaterial";
inline constexpr std::string_view ItalyMaterial = "ItalyMaterial";
inline constexpr std::string_view SpainMaterial = "SpainMaterial";
inline constexpr std::string_view NyanCat = "NyanCat";
inline constexpr std::string_view USALIVERY = "USALIVERY";
inline constexpr std::string_view CanadaMaterial = "CanadaMaterial";

inline constexpr std::string_view RimGTR = "GTR";
inline constexpr std::string_view RimLFA = "LFA";
inline constexpr std::string_view RimF1 = "F1";

inline constexpr std::string_view PlateUSA = "USA";
inline constexpr std::string_view PlateUK = "UK";
inline constexpr std::string_view PlateUAE = "UAE";

}  // namespace values

// What a mode number (1 to 3) ties together.
struct ModeInfo {
    int number;
    std::string_view name;     // stored under "Mode"
    std::string_view scene;    // the level scene
    std::string_view label;    // analytics label
    IntKey levels_unlocked;    // the mode's unlocked-levels count
};

inline constexpr std::array<ModeInfo, 3> kModes{{
    {1, values::CountryPoliceCarMode, "GameplayCountryCars", "Mode1", keys::LevelsUnlocked1},
    {2, values::PoliceCarMode, "GamPlayPoliceCars", "Mode2", keys::LevelsUnlocked2},
    {3, values::StuntsMode, "StuntModeGameplay", "Mode3", keys::LevelsUnlocked3},
}};

// The mode with that number, or nullptr outside 1 to 3.
inline const ModeInfo* mode_by_number(int number) {
    for (const auto& m : kModes)
        if (m.number == number) return &m;
    return nullptr;
}

// The best stars (1 to 3; 0 or absent: never won) of level `level` of mode `mode`, one key per
// level beside the keys above: "levelStars2_5" is career level 5. Written at a win when it beats
// what is stored, read by the level tiles.
inline std::string level_stars_key(int mode, int level) {
    return "levelStars" + std::to_string(mode) + "_" + std::to_string(level);
}

// Reads and writes through a key, so no caller spells a key or its default.
inline int get(const Preferences& prefs, IntKey key) {
    return prefs.get_int(key.name, key.fallback);
}
inline std::string get(const Preferences& prefs, StringKey key) {
    return prefs.get_string(key.name, key.fallback);
}
inline void set(Preferences& prefs, IntKey key, int value) {
    prefs.set_int(key.name, value);
}
inline void set(Preferences& prefs, StringKey key, std::string_view value) {
    prefs.set_string(key.name, value);
}
inline bool has(const Preferences& prefs, IntKey key) {
    return prefs.has_key(key.name);
}
inline bool has(const Preferences& prefs, StringKey key) {
    return prefs.has_key(key.name);
}

}  // namespace qv::game
