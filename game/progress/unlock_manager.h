#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/prefs/preferences.h"
#include "engine/scene/runtime.h"

namespace qv::game {

// The names of the garage items bought with coins: one list for the whole run, kept across
// scene changes and saved under "UnlockedItems" as the names joined by ",". Nothing is ever made
// of this class; every operation works on the one list, which the running game owns (a new run
// starts with it empty).
class UnlockManager {
public:
    UnlockManager() = delete;

    static bool IsItemUnlocked(Runtime& rt, std::string_view name);
    // Appends the name unless it is in the list already. A name holding "," is refused (returns
    // false): it would come back from the store as two names.
    static bool UnlockItem(Runtime& rt, std::string_view name);
    static void ClearUnlockedItems(Runtime& rt);
    // Appends every name in order, duplicates included.
    static void AddUnlockedItems(Runtime& rt, const std::vector<std::string>& names);
    static std::vector<std::string>& GetUnlockedItems(Runtime& rt);

    // Stores the joined list under "UnlockedItems" and flushes.
    static void SaveUnlockedItems(Runtime& rt);
    // When "UnlockedItems" is stored: splits it at every "," (empty pieces kept), clears the
    // list and appends the pieces. When it is absent the list is left as it is.
    static void LoadUnlockedItems(Runtime& rt);

    static std::string Join(const std::vector<std::string>& names);
    static std::vector<std::string> Split(std::string_view stored);
};

// The garage's default item names, the values of the menu's playerPrefsKey fields.
inline constexpr std::string_view kDefaultItemNames[10] = {
    "ObjectUnlocked",  "ObjectUnlocked1", "ObjectUnlocked2", "ObjectUnlocked3", "ObjectUnlocked4",
    "ObjectUnlocked5", "ObjectUnlocked6", "ObjectUnlocked7", "ObjectUnlocked8", "ObjectUnlocked9"};

}  // namespace qv::game
