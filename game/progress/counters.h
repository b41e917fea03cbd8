#pragma once

#include <cstdint>
#include <limits>

namespace qv::game {

// The stored counters ("levelsUnlocked1..3", "LevelIndex") are 32-bit: a raise stops at the
// largest value instead of wrapping to a negative one, which would lock every level of a mode.
inline int saturating_add(int value, int amount) {
    const std::int64_t sum = std::int64_t{value} + amount;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

}  // namespace qv::game
