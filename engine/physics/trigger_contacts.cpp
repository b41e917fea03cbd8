/*
 * Finds new trigger contacts by comparing this step's pairs with the last.
 */
#include "engine/physics/trigger_contacts.h"

#include <algorithm>
#include <iterator>

namespace qv {

std::vector<TriggerContacts::Pair> TriggerContacts::update(std::vector<Pair> touching) {
    std::sort(touching.begin(), touching.end());
    touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
    std::vector<Pair> entries;
    // Both ranges must be sorted: (1,5) before, then (1,5) and (2,3) now, gives (2,3).
    std::set_difference(touching.begin(), touching.end(), touching_.begin(), touching_.end(),
                        std::back_inserter(entries));
    touching_ = std::move(touching);
    return entries;
}

}  // namespace qv
