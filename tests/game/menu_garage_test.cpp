/*
 * Calls the menu handler's garage, settings and store methods directly and reads the outcome from
 * object visibility, label texts, material names, audio sources and the preference store. Each
 * test starts with the menu scene already open and its first frame run. A purchase takes its price
 * from "Coins" and records an item name in "UnlockedItems", which the next start reads to hide
 * what was bought. Tests of that persistence call restart() and then open_menu(), because
 * restart() leaves the menu pointer null and ends the runtime that owned the earlier objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/render/render.h"
#include "game/menu/click_sound.h"
#include "tests/game/menu_fixture.h"

namespace qv::game {
namespace {

class MenuGarageTest : public testing::MenuFixture {
protected:
    void SetUp() override { open_menu(); }
    // Gives an empty string when the body has no renderer or no material; the body itself must
    // exist in the scene.
    std::string material_of(const char* body) {
        auto* r = obj(body)->get_component<MeshRenderer>();
        return r && r->material ? r->material->name : "";
    }
};

// --- wallet
// ----------------------------------------------------------------------------------------

struct BuyCase {
    const char* name;
    int balance;
    bool bought;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BuyCase; without it a failure would print the raw bytes of the case.
void PrintTo(const BuyCase& c, std::ostream* os) {
    *os << c.name;
}

class BuyTest : public MenuGarageTest, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(BuyTest, SlotOneAtItsDefaultPrice) {
    const BuyCase& c = GetParam();
    prefs().set_int("Coins", c.balance);
    // Hidden first, so that seeing it active later proves the purchase showed it.
    set_active("DriveButton", false);
    // Taken after the balance is written, so only flushes made by the purchase itself count.
    const auto flushes = prefs().flush_count();
    menu->CheckCoinsAndDisableObject();
    // A balance of 10000 drops to 7000 and 3000 drops to 0, while 2999 is left as it was.
    EXPECT_EQ(prefs().get_int("Coins"), c.bought ? c.balance - 3000 : c.balance);
    EXPECT_EQ(active("objectToDisable"), !c.bought);
    EXPECT_EQ(active("objectToDisable2"), !c.bought);
    EXPECT_EQ(active("DriveButton"), c.bought);
    EXPECT_EQ(UnlockManager::IsItemUnlocked(rt(), "ObjectUnlocked"), c.bought);
    EXPECT_EQ(prefs().has_key("UnlockedItems"), c.bought);
    EXPECT_EQ(prefs().flush_count() > flushes, c.bought);
    EXPECT_EQ(active("NotEnoughCoins"), !c.bought);
    if (c.bought) {
        const std::string label = "Coins: " + std::to_string(c.balance - 3000);
        EXPECT_EQ(text("coinText"), label);
        EXPECT_EQ(text("coinText2"), label);  // at once, not only after CoinAddition
    } else {
        // The notice counts 3, 2, 1 at one-second steps; the last wait of 1.05 goes slightly past
        // the three-second mark, so the end does not hang on which frame reaches it.
        EXPECT_EQ(text("countdownText"), "3");
        rt().run_for(1.0);
        EXPECT_EQ(text("countdownText"), "2");
        rt().run_for(1.0);
        EXPECT_EQ(text("countdownText"), "1");
        rt().run_for(1.05);
        EXPECT_FALSE(active("NotEnoughCoins"));
        EXPECT_EQ(text("countdownText"), "");
    }
}

// 3000 and 2999 sit on either side of the comparison with the price: an equal balance is enough.
INSTANTIATE_TEST_SUITE_P(Balances, BuyTest,
                         ::testing::Values(BuyCase{"ExactlyThePrice", 3000, true},
                                           BuyCase{"OneCoinShort", 2999, false},
                                           BuyCase{"Plenty", 10000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuGarageTest, ARepeatBuyTakesThePriceAgainAndKeepsTheNameOnce) {
    prefs().set_int("Coins", 1000);
    // Method and price field numbers do not line up: this method takes 500, while coinRequired5 is
    // 5000.
    menu->CheckCoinsAndDisableObject5();  // 500
    menu->CheckCoinsAndDisableObject5();
    EXPECT_EQ(prefs().get_int("Coins"), 0);
    EXPECT_EQ(prefs().get_string("UnlockedItems"), "ObjectUnlocked5");
}

TEST_F(MenuGarageTest, TwoNoticesRunSideBySide) {
    // The first notice runs from 0 to 3 s and the second from 1.5 to 4.5 s, both writing the same
    // label and panel.
    menu->CheckCoinsAndDisableObject2();
    rt().run_for(1.5);
    menu->CheckCoinsAndDisableObject2();
    EXPECT_EQ(text("countdownText"), "3");
    rt().run_for(1.6);  // the first ends and clears; the second is still counting
    EXPECT_FALSE(active("NotEnoughCoins"));
    // Now at 3.6 s, the second notice is 2.1 s old and writes "1" into the label that the first
    // one had cleared.
    rt().run_for(0.5);
    EXPECT_EQ(text("countdownText"), "1");
    rt().run_for(1.0);
    EXPECT_EQ(text("countdownText"), "");
}

TEST_F(MenuGarageTest, BoughtSlotsAreLockedAwayAtTheNextStart) {
    prefs().set_int("Coins", 5000);
    // Costs 1000, which leaves the 4000 that the label shows after the restart.
    menu->CheckCoinsAndDisableObject9();
    restart();
    open_menu();
    // This slot hides objects 19 and 20, not the 17 and 18 that two objects per slot would
    // suggest; 17 serves as the control.
    EXPECT_FALSE(active("objectToDisable19"));
    EXPECT_FALSE(active("objectToDisable20"));
    EXPECT_TRUE(active("objectToDisable17"));
    EXPECT_EQ(text("coinText"), "Coins: 4000");
}

TEST_F(MenuGarageTest, DefaultPricesAndItemNames) {
    const int prices[] = {menu->coinsRequired, menu->coinsRequired2, menu->coinRequired3,
                          menu->coinRequired4, menu->coinRequired5,  menu->coinRequired6,
                          menu->coinRequired7, menu->coinRequired8,  menu->coinRequired9,
                          menu->coinRequired10};
    // Entry i belongs to the field numbered i + 1, and a failure prints i.
    const int want[] = {3000, 1000, 5000, 5000, 5000, 500, 1000, 2000, 500, 1000};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(prices[i], want[i]) << i;
    // These names are what a purchase stores, so changing one would leave items bought earlier
    // unrecognised.
    EXPECT_EQ(menu->playerPrefsKey, "ObjectUnlocked");
    EXPECT_EQ(menu->playerPrefskey4, "ObjectUnlocked4");
    EXPECT_EQ(menu->playerPrefsKey9, "ObjectUnlocked9");
}

// --- liveries, rims and plates -----------------------------------------------------------------

TEST_F(MenuGarageTest, APreviewPaintsEveryBodyAndShowsOnlyItsFlags) {
    // Other flags are switched on first, so the preview has something to hide.
    for (const char* f : {"UsaFlag_0", "UaeFlag_0", "CamoFlag_0"}) set_active(f, true);
    menu->SetNyanMaterial();
    // Each body gets its own material, with the body's number as the suffix.
    EXPECT_EQ(material_of("CarBody0"), "M_Nyan_0");
    EXPECT_EQ(material_of("CarBody1"), "M_Nyan_1");
    EXPECT_TRUE(active("Nyanflag_0"));
    EXPECT_FALSE(active("UsaFlag_0"));
    EXPECT_FALSE(active("CamoFlag_0"));
    EXPECT_FALSE(active("rewarded_Int_Panel"));  // no countdown for NyanCat
    menu->SetUSAMaterial();
    EXPECT_EQ(material_of("CarBody1"), "M_USA_1");
    EXPECT_FALSE(active("Nyanflag_0"));
}

TEST_F(MenuGarageTest, RimAndPlatePreviewsOutsideTheirSetsOnlyHide) {
    // Previewing 2 before 1 checks that a new choice replaces the one before it.
    menu->MainMenuRims(2);
    menu->MainMenuRims(1);
    EXPECT_TRUE(active("LFARIMS_0"));
    EXPECT_FALSE(active("F1RIMS_0"));
    EXPECT_FALSE(active("GTRRIMS_0"));
    // 3 matches no rim set, so the set shown by 1 is hidden and nothing takes its place; -1 does
    // the same for plates below.
    menu->MainMenuRims(3);
    EXPECT_FALSE(active("LFARIMS_0"));
    menu->MainMenuPlates(0);
    EXPECT_TRUE(active("USANUMBERPLATE_0"));
    menu->MainMenuPlates(-1);
    EXPECT_FALSE(active("USANUMBERPLATE_0"));
    EXPECT_FALSE(active("UAENUMBERPLATE_0"));
    EXPECT_FALSE(active("UKNUMBERPLATE_0"));
}

// --- settings ------------------------------------------------------------------------------------

TEST_F(MenuGarageTest, QualityIsMarkedStoredAndMarkedAgainAtTheNextStart) {
    // The argument counts from one and the markers from zero, so 2 lights QualityMarker_1, while
    // the stored value stays 2.
    menu->SettingsPanel(2);
    EXPECT_FALSE(active("QualityMarker_0"));
    EXPECT_TRUE(active("QualityMarker_1"));
    EXPECT_FALSE(active("QualityMarker_2"));
    EXPECT_EQ(prefs().get_int("QualitySettings"), 2);
    const auto flushes = prefs().flush_count();
    // 0 and 4 fall outside the choices: they clear the marker but neither store nor flush, so the
    // next start marks the stored 2 again.
    menu->SettingsPanel(0);
    menu->SettingsPanel(4);
    EXPECT_FALSE(active("QualityMarker_1"));
    EXPECT_EQ(prefs().get_int("QualitySettings"), 2);
    EXPECT_EQ(prefs().flush_count(), flushes);
    restart();
    open_menu();
    EXPECT_TRUE(active("QualityMarker_1"));
    EXPECT_FALSE(active("QualityMarker_0"));
}

TEST_F(MenuGarageTest, QualityLevelMusicAndClicks) {
    // Unlike SettingsPanel, this takes the engine's own level number, where 0 is valid.
    menu->QualitySetting(0);
    EXPECT_EQ(rt().quality_level(), 0);
    menu->QualitySetting(99);  // not one of the engine's levels
    EXPECT_EQ(rt().quality_level(), 0);
    auto* music = obj("Settingsound")->get_component<AudioSource>();
    menu->OffMusic();
    EXPECT_FALSE(music->is_playing());
    menu->OnMusic();
    EXPECT_TRUE(music->is_playing());
    menu->clickSoundNamed("click");
    auto* clicks = obj("BtnClick")->get_component<AudioSource>();
    // The count is cumulative, so the accepted tap below brings it to 2 and the refused one leaves
    // it there.
    EXPECT_EQ(clicks->one_shot_count(), 1);
    // A button carrying a ClickSound clicks for every tap it takes, and only for those.
    Object& tapped = rt().create_object("Tapped");
    auto& button = tapped.add_component<Button>();
    auto& sound = tapped.add_component<ClickSound>();
    sound.menu = menu->object().get_component_ref<MainMenuHandler>();
    sound.clip = rt().assets().clip("click");
    EXPECT_TRUE(button.click());
    EXPECT_EQ(clicks->one_shot_count(), 2);
    button.interactable = false;
    EXPECT_FALSE(button.click());
    EXPECT_EQ(clicks->one_shot_count(), 2);
}

TEST_F(MenuGarageTest, StoreLinksComeFromTheSettingsAndTheIdentifierIsEscaped) {
    std::vector<std::string> opened;
    // Collects the links in call order, so each index below matches one call.
    rt().url_handler = [&](const std::string& url) { opened.push_back(url); };
    rt().set_app_identifier("com.example.quorvane");
    menu->Moregames();
    menu->RateusPanel();
    // The identifier is read at each call. Left raw, & would start a new query parameter and #
    // would cut the query off, so they become %26 and %23.
    rt().set_app_identifier("com.x&y=1 #");
    menu->RateusPanel();
    // Stops the test on a wrong count, since the lines below index into the list.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], "https://play.google.com/store/apps/dev?id=0000000000000000000");
    EXPECT_EQ(opened[1], "https://play.google.com/store/apps/details?id=com.example.quorvane");
    EXPECT_EQ(opened[2], "https://play.google.com/store/apps/details?id=com.x%26y%3D1%20%23");
}

}  // namespace
}  // namespace qv::game
