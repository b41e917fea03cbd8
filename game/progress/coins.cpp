/*
 * Keeps the coin balance in the preferences and stops it from overflowing; flushing is left to the
 * callers.
 */
#include "game/progress/coins.h"

#include <algorithm>
#include <cstdint>

#include "game/progress/keys.h"

namespace qv::game {

namespace {
// Callers compute in 64 bits, so the sum or double of two ints is exact before it is cut back to
// kMax.
int saturate(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, Coins::kMax));
}
}  // namespace

int Coins::Balance(const Preferences& prefs) {
    return get(prefs, keys::Coins);
}

int Coins::Add(Preferences& prefs, int amount) {
    const int balance = Balance(prefs);
    if (amount < 0) return balance;
    const int next = saturate(std::int64_t{balance} + amount);
    set(prefs, keys::Coins, next);
    return next;
}

int Coins::Double(Preferences& prefs) {
    const int balance = Balance(prefs);
    const int next = balance < 0 ? balance : saturate(std::int64_t{balance} * 2);
    set(prefs, keys::Coins, next);
    return next;
}

bool Coins::Spend(Preferences& prefs, int price) {
    const int balance = Balance(prefs);
    // Refusing a negative price keeps a purchase from adding coins, and the result cannot fall
    // below 0.
    if (price < 0 || price > balance) return false;
    set(prefs, keys::Coins, balance - price);
    return true;
}

std::string Coins::Label(int balance) {
    return "Coins: " + std::to_string(balance);
}

}  // namespace qv::game
