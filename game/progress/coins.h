#pragma once

#include <string>

#include "engine/core/handle.h"
#include "engine/prefs/preferences.h"

namespace qv {
class Runtime;
class Text;
}  // namespace qv

namespace qv::game {

// The one place the coin balance under "Coins" changes. Every writer (pickups, reward videos,
// doubling, the calendar, garage buys) goes through it so the balance can never wrap: a gain
// stops at 2,147,483,647 instead of turning negative. A buy is refused, changing nothing, when
// the price exceeds the balance, so spending never takes the balance below zero.
//
// Nothing here flushes: each caller flushes at its own flush point.
class Coins {
public:
    static constexpr int kMax = 2'147'483'647;

    // The stored balance, 0 when absent.
    static int Balance(const Preferences& prefs);
    // Adds `amount` (a negative amount is ignored) and returns the new balance, saturated.
    static int Add(Preferences& prefs, int amount);
    // Doubles the balance and returns it, saturated; a negative balance is left as it is.
    static int Double(Preferences& prefs);
    // Takes `price` when the balance covers it and returns true; otherwise (or for a negative
    // price) changes nothing and returns false.
    static bool Spend(Preferences& prefs, int price);
    // "Coins: " followed by the balance, the text of every coin label.
    static std::string Label(int balance);
};

// The coin labels of the scenes now loaded. Each shows the balance the moment it changes,
// whoever changed it (a pickup, a reward video, the doubling, a buy, the calendar), so no label
// is left showing an old figure; a label goes with its scene.
class CoinLabels {
public:
    static void Add(Runtime& rt, const Ref<Text>& label);
    // Shows the stored balance on every label still there; each writer calls it after a change.
    static void Show(Runtime& rt);
};

}  // namespace qv::game
