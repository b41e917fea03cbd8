/*
 * Checks a player's saved progress: the default each key reads as when nothing is stored, the coin
 * arithmetic, and the unlocked items with their comma-joined stored form. Fixture tests reach one
 * preferences store through the runtime, and the coin cases run as a table through a single
 * parameterised body. Unlocks exist in two places, the list the manager answers from and the
 * string in the store, so the tests call load and save explicitly to move between them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "game/progress/coins.h"
#include "game/progress/keys.h"
#include "game/progress/unlock_manager.h"
#include "tests/game/ads_fixture.h"

namespace qv::game {
namespace {

class ProgressTest : public testing::GameFixture {
protected:
    Preferences& prefs() { return rt().prefs(); }
};

TEST_F(ProgressTest, EmptyStoreReadsEveryDefault) {
    EXPECT_EQ(get(prefs(), keys::Coins), 0);
    EXPECT_EQ(get(prefs(), keys::Mode), "");
    EXPECT_EQ(get(prefs(), keys::LevelIndex), 1);
    EXPECT_EQ(get(prefs(), keys::LevelIndexReported), 0);
    for (const auto& m : kModes) EXPECT_EQ(get(prefs(), m.levels_unlocked), 1) << m.label;
    EXPECT_EQ(get(prefs(), keys::CarMaterial), "blue");
    EXPECT_EQ(get(prefs(), keys::CarMaterialLevelStart), "Blue");
    EXPECT_EQ(get(prefs(), keys::CarMaterials), "CanadaMaterial");
    EXPECT_EQ(get(prefs(), keys::WheelSelection), "GTR");
    EXPECT_EQ(get(prefs(), keys::WheelSelectionLevelStart), "");
    EXPECT_EQ(get(prefs(), keys::NumberPlate), "USA");
    // Reading a default must not write it back: after all the reads above the store still holds no
    // key.
    EXPECT_TRUE(prefs().keys().empty());
}

TEST(ModeTable, TiesEachNumberToItsNamesAndKey) {
    EXPECT_EQ(mode_by_number(1)->label, "Mode1");
    EXPECT_EQ(mode_by_number(1)->levels_unlocked.name, "levelsUnlocked1");
    EXPECT_EQ(mode_by_number(2)->scene, "GamPlayPoliceCars");
    EXPECT_EQ(mode_by_number(3)->name, "StuntsMode");
    // Valid numbers run from 1 to 3. The neighbours 0 and 4 give null instead of the nearest mode,
    // so callers have to check before using the result.
    EXPECT_EQ(mode_by_number(0), nullptr);
    EXPECT_EQ(mode_by_number(4), nullptr);
}

struct CoinCase {
    const char* name;
    int start;
    std::function<int(Preferences&)> change;  // returns what the helper returned
    // Add and Double return the new balance. Spend returns a bool, stored here as 1 for bought and
    // 0 for refused.
    int result;
    int stored;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const CoinCase& c, std::ostream* os) {
    *os << c.name;
}

// The saturating rows sit where plain int arithmetic would overflow: INT_MAX - 5 + 500, and 2^30
// doubled, which is 2^31 and one more than INT_MAX. A negative amount must change nothing, since
// adding -50 would take coins and spending -100 would give them.
const CoinCase kCoinCases[] = {
    {"Pickup", 0, [](auto& p) { return Coins::Add(p, 10); }, 10, 10},
    {"AddSaturates", INT_MAX - 5, [](auto& p) { return Coins::Add(p, 500); }, INT_MAX, INT_MAX},
    {"NegativeAddIgnored", 100, [](auto& p) { return Coins::Add(p, -50); }, 100, 100},
    {"Double", 600, [](auto& p) { return Coins::Double(p); }, 1200, 1200},
    {"DoubleAtTwoToThe30Saturates", 1 << 30, [](auto& p) { return Coins::Double(p); }, INT_MAX,
     INT_MAX},
    {"BuyCovered", 500, [](auto& p) { return int(Coins::Spend(p, 500)); }, 1, 0},
    {"BuyShortByOne", 499, [](auto& p) { return int(Coins::Spend(p, 500)); }, 0, 499},
    {"NegativePriceRefused", 10, [](auto& p) { return int(Coins::Spend(p, -100)); }, 0, 10},
};

class CoinTest : public ProgressTest, public ::testing::WithParamInterface<CoinCase> {};

TEST_P(CoinTest, BalanceNeverWraps) {
    const auto& c = GetParam();
    set(prefs(), keys::Coins, c.start);
    // The balance is read back from the store afterwards, so a helper that returned the right
    // number without saving it fails on the second check.
    EXPECT_EQ(c.change(prefs()), c.result);
    EXPECT_EQ(Coins::Balance(prefs()), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Changes, CoinTest, ::testing::ValuesIn(kCoinCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CoinLabel, IsCoinsColonAndTheNumber) {
    EXPECT_EQ(Coins::Label(0), "Coins: 0");
    EXPECT_EQ(Coins::Label(2147483647), "Coins: 2147483647");
}

TEST_F(ProgressTest, NoStoredItemsLeavesTheListAndTheStoreAlone) {
    UnlockManager::LoadUnlockedItems(rt());
    EXPECT_FALSE(UnlockManager::IsItemUnlocked(rt(), "ObjectUnlocked"));
    EXPECT_FALSE(has(prefs(), keys::UnlockedItems));
}

TEST_F(ProgressTest, BuysAreStoredInOrderOnceEachAndFlushed) {
    // Compared with a starting count, so earlier flushes do not matter: three unlocks and one save
    // together must cost exactly one flush.
    const auto flushes = prefs().flush_count();
    UnlockManager::UnlockItem(rt(), "ObjectUnlocked3");
    UnlockManager::UnlockItem(rt(), "ObjectUnlocked");
    // A repeat of the first unlock, which must neither add a second copy nor move the name to the
    // end.
    UnlockManager::UnlockItem(rt(), "ObjectUnlocked3");
    UnlockManager::SaveUnlockedItems(rt());
    EXPECT_EQ(get(prefs(), keys::UnlockedItems), "ObjectUnlocked3,ObjectUnlocked");
    EXPECT_EQ(prefs().flush_count(), flushes + 1);
}

// The comma separates names in the stored string, so this name would come back from a split as two
// items.
TEST_F(ProgressTest, ANameWithACommaIsRefused) {
    EXPECT_FALSE(UnlockManager::UnlockItem(rt(), "Object,Unlocked"));
    EXPECT_TRUE(UnlockManager::GetUnlockedItems(rt()).empty());
}

struct SplitCase {
    const char* stored;
    std::vector<std::string> pieces;
};

// N commas give N + 1 pieces, so "" is one empty piece and "a,b," is three. Keeping the empty ones
// is what makes Join the exact inverse of Split.
TEST(UnlockSplit, KeepsEveryEmptyPieceAndJoinsBack) {
    const SplitCase cases[] = {
        {"", {""}},
        {"ObjectUnlocked5", {"ObjectUnlocked5"}},
        {"ObjectUnlocked,,ObjectUnlocked2", {"ObjectUnlocked", "", "ObjectUnlocked2"}},
        {",", {"", ""}},
        {"a,b,", {"a", "b", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnlockManager::Split(c.stored), c.pieces) << c.stored;
        EXPECT_EQ(UnlockManager::Join(c.pieces), c.stored);
    }
}

TEST_F(ProgressTest, LoadReplacesTheListAndKeepsDuplicates) {
    set(prefs(), keys::UnlockedItems, "ObjectUnlocked,ObjectUnlocked,,ObjectUnlocked2");
    UnlockManager::UnlockItem(rt(), "ObjectUnlocked9");  // not in the store: gone after the load
    UnlockManager::LoadUnlockedItems(rt());
    // A second load has to replace the list again; appending would leave eight entries instead of
    // four.
    UnlockManager::LoadUnlockedItems(rt());
    EXPECT_EQ(
        UnlockManager::GetUnlockedItems(rt()),
        (std::vector<std::string>{"ObjectUnlocked", "ObjectUnlocked", "", "ObjectUnlocked2"}));
    EXPECT_FALSE(UnlockManager::IsItemUnlocked(rt(), "ObjectUnlocked9"));
    UnlockManager::UnlockItem(rt(), "ObjectUnlocked");  // already in: no further copy
    EXPECT_EQ(UnlockManager::GetUnlockedItems(rt()).size(), 4u);
}

}  // namespace
}  // namespace qv::game
