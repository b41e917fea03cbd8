/*
 * Changes the stored coin balance and, separately, refreshes the labels that show it. The two are
 * not linked, so a caller changes the balance first and then calls CoinLabels::Show.
 */
#include "game/progress/coins.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"
#include "game/progress/keys.h"

namespace qv::game {

namespace {
// Clamping comes before the narrowing cast: 2,147,483,600 plus 100 becomes 2,147,483,647.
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
    // Widened before adding, because overflow in int is undefined.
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
    // Past this test 0 <= price <= balance, so the subtraction cannot overflow.
    if (price < 0 || price > balance) return false;
    set(prefs, keys::Coins, balance - price);
    return true;
}

std::string Coins::Label(int balance) {
    return "Coins: " + std::to_string(balance);
}

namespace {
struct LabelList {
    std::vector<Ref<Text>> labels;
};
}  // namespace

void CoinLabels::Add(Runtime& rt, const Ref<Text>& label) {
    auto& list = rt.state<LabelList>().labels;
    std::erase_if(list, [](const Ref<Text>& l) { return l.empty(); });
    if (label.empty()) return;
    // Compares object identity, so registering a label twice keeps one entry.
    for (const auto& l : list)
        if (l.get() == label.get()) return;
    list.push_back(label);
}

void CoinLabels::Show(Runtime& rt) {
    const std::string text = Coins::Label(Coins::Balance(rt.prefs()));
    auto& list = rt.state<LabelList>().labels;
    // Drops labels that are gone, since the loop dereferences each one unchecked.
    std::erase_if(list, [](const Ref<Text>& l) { return l.empty(); });
    for (const auto& l : list) l->text = text;
}

}  // namespace qv::game
