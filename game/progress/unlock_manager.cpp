/*
 * Keeps the names of bought items in memory and moves them to and from the store as one
 * comma-joined string. Every method works on the same vector, reached through the_list, so a
 * change made by one is seen by the next. Buying or clearing touches memory only: the store sees
 * it when SaveUnlockedItems runs, and LoadUnlockedItems replaces the list with what was stored.
 */
#include "game/progress/unlock_manager.h"

#include <algorithm>

#include "game/progress/keys.h"

namespace qv::game {

namespace {
// The one list of the run: it outlives every scene, as the garage's locks must.
struct UnlockedItems {
    std::vector<std::string> items;
};
std::vector<std::string>& the_list(Runtime& rt) { return rt.state<UnlockedItems>().items; }
}  // namespace

bool UnlockManager::IsItemUnlocked(Runtime& rt, std::string_view name) {
    const auto& items = the_list(rt);
    return std::find(items.begin(), items.end(), name) != items.end();
}

bool UnlockManager::UnlockItem(Runtime& rt, std::string_view name) {
    if (name.find(',') != std::string_view::npos) return false;
    // A repeated name adds nothing yet still returns true, so false means only that the name holds
    // a comma.
    if (!IsItemUnlocked(rt, name)) the_list(rt).emplace_back(name);
    return true;
}

void UnlockManager::ClearUnlockedItems(Runtime& rt) {
    the_list(rt).clear();
}

void UnlockManager::AddUnlockedItems(Runtime& rt, const std::vector<std::string>& names) {
    auto& items = the_list(rt);
    items.insert(items.end(), names.begin(), names.end());
}

// Hands out the live list, not a copy: edits made through it skip the comma and duplicate checks
// of UnlockItem.
std::vector<std::string>& UnlockManager::GetUnlockedItems(Runtime& rt) {
    return the_list(rt);
}

std::string UnlockManager::Join(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += ',';
        out += names[i];
    }
    return out;
}

std::vector<std::string> UnlockManager::Split(std::string_view stored) {
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    while (true) {
        const std::size_t comma = stored.find(',', begin);
        if (comma == std::string_view::npos) {
            pieces.emplace_back(stored.substr(begin));
            return pieces;
        }
        // For "a,,b" this adds "a" and then an empty piece, and the return above adds "b".
        pieces.emplace_back(stored.substr(begin, comma - begin));
        begin = comma + 1;
    }
}

void UnlockManager::SaveUnlockedItems(Runtime& rt) {
    Preferences& prefs = rt.prefs();
    set(prefs, keys::UnlockedItems, Join(the_list(rt)));
    prefs.flush();
}

void UnlockManager::LoadUnlockedItems(Runtime& rt) {
    const Preferences& prefs = rt.prefs();
    if (!has(prefs, keys::UnlockedItems)) return;
    auto pieces = Split(get(prefs, keys::UnlockedItems));
    ClearUnlockedItems(rt);
    AddUnlockedItems(rt, pieces);
}

}  // namespace qv::game
