/*
 * Checks the components that change how a car looks: paint, country livery, number plates, rims
 * and two-colour car sets. LookTest registers the materials, then loads a scene whose object Look
 * carries the components under test, beside two bodies and the decals. Stored preferences outlive
 * a scene load, and the paint, livery, plate and rim components read them at start, so tests write
 * them before loading. Results are read back as body materials, active objects and stored strings.
 * The last test expects the loader to refuse material lists shorter than the body list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/render.h"
#include "engine/scene/registry.h"
#include "game/vehicle/car_material_manager.h"
#include "game/vehicle/car_material_manager_country.h"
#include "game/vehicle/carmaterial_controller.h"
#include "game/vehicle/number_plates_swap.h"
#include "game/vehicle/wheels_swap.h"
#include "tests/game/gameplay_fixture.h"

namespace qv::game {
namespace {

using testing::LevelFixture;
using testing::object;
using Json = nlohmann::json;

// Two car bodies; each livery and paint has one material per body, named "<list>0" and
// "<list>1" so a body's material tells which list it came from.
const char* kLists[] = {"UKMaterials",   "UAEMaterials",  "CanadaMaterials",  "BrazilMaterial",
                        "ItalyMaterial", "SpainMaterial", "NiyanCatMaterial", "USALiveryMaterial",
                        "blueMaterials", "blackMaterials"};

class LookTest : public LevelFixture {
protected:
    // The scenes refer to materials by name, so all twenty are registered here, before any test
    // loads a scene.
    LookTest() {
        for (const char* list : kLists)
            for (int i = 0; i < 2; ++i) {
                Material m;
                m.name = std::string(list) + std::to_string(i);
                rt().assets().add_material(m);
            }
    }

    // With n below 2 the list is too short for the two bodies, which the refusal test needs.
    static Json materials(const char* list, int n = 2) {
        Json out = Json::array();
        for (int i = 0; i < n; ++i) out.push_back(std::string(list) + std::to_string(i));
        return out;
    }
    // The renderers are written without a material, so body_material tells what a component has
    // applied.
    static Json bodies() {
        return {object("Body0", true, {{{"type", "MeshRenderer"}}}),
                object("Body1", true, {{{"type", "MeshRenderer"}}})};
    }
    // Everything starts hidden, so whatever is active later was shown by a component or by the
    // test itself.
    static Json flags() {
        Json out = Json::array();
        for (const char* f : {"UsaFlag", "UsaFlag2", "UsaFlag3", "UaeFlag", "UaeFlag2", "UaeFlag3",
                              "UkFlag", "UkFlag2", "UkFlag3", "Brazil1", "Spain1", "Italy1",
                              "Nyan1", "Camo1", "Stock1", "Stock2"})
            out.push_back(object(f, false));
        out.push_back(object("Cover", false));
        return out;
    }
    // A complete, valid livery component; tests change single fields of the result to get their
    // special cases.
    static Json country(Json cars = {"Body0", "Body1"}) {
        Json c = {{"type", "CarMaterialManagerCountry"}, {"cars", std::move(cars)}};
        // Only the first eight names in kLists are liveries; the last two are paints, so new
        // entries must keep that split. The field has the same name as its list.
        for (int i = 0; i < 8; ++i) c[kLists[i]] = materials(kLists[i]);
        for (const char* f : {"UsaFlag", "UsaFlag2", "UsaFlag3", "UaeFlag", "UaeFlag2", "UaeFlag3",
                              "UkFlag", "UkFlag2", "UkFlag3"})
            c[f] = f;
        c["BrazilFlag"] = {"Brazil1"};
        c["SpainFlag"] = {"Spain1"};
        c["ItalyFlag"] = {"Italy1"};
        c["Nyanflag"] = {"Nyan1"};
        c["CamoFlag"] = {"Camo1"};
        c["To_Disable"] = {"Stock1", "Stock2"};
        c["To_Enable"] = "Cover";
        return c;
    }
    // Loading also runs the components' start step, so preferences they read must be set before
    // this call.
    void enter_with(std::vector<Json> components, Json extra = Json::array()) {
        Json objects = bodies();
        for (auto& f : flags()) objects.push_back(f);
        for (auto& e : extra) objects.push_back(e);
        objects.push_back(object("Look", true, std::move(components)));
        enter_level({{"objects", objects}});
    }
    std::string body_material(int i) {
        auto m = comp<MeshRenderer>("Body" + std::to_string(i)).material;
        return m ? m->name : "";
    }
    // Reports in the fixed order below, so the expected lists in LiveryCase must use the same
    // order. Cover and the stock decals are left out, as tests check them separately.
    std::vector<std::string> shown_flags() {
        std::vector<std::string> out;
        for (const char* f :
             {"UsaFlag", "UsaFlag2", "UsaFlag3", "UaeFlag", "UaeFlag2", "UaeFlag3", "UkFlag",
              "UkFlag2", "UkFlag3", "Brazil1", "Spain1", "Italy1", "Nyan1", "Camo1"})
            if (active(f)) out.push_back(f);
        return out;
    }
    // The fallback tells a key that was never stored from one stored as an empty string.
    std::string stored(const char* key) { return prefs().get_string(key, "<absent>"); }
};

// --- paint -----------------------------------------------------------------------------------

struct PaintCase {
    const char* name;
    const char* stored;  // nullptr: absent
    // Prefix of the expected material names: with blueMaterials, body 0 must get blueMaterials0
    // and body 1 blueMaterials1.
    const char* list;
    const char* after;
};

class PaintStartTest : public LookTest, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(PaintStartTest, AppliesTheStoredPaintAndRewritesIt) {
    const auto& c = GetParam();
    if (c.stored) prefs().set_string("car_material", c.stored);
    enter_with({{{"type", "CarMaterialManager"},
                 {"blueMaterials", materials("blueMaterials")},
                 {"blackMaterials", materials("blackMaterials")},
                 {"cars", {"Body0", "Body1"}}}});
    EXPECT_EQ(body_material(0), std::string(c.list) + "0");
    EXPECT_EQ(body_material(1), std::string(c.list) + "1");
    // The store ends up holding the paint in effect, so an absent or unknown value is replaced by
    // blue.
    EXPECT_EQ(stored("car_material"), c.after);
}

// Matching is exact and case-sensitive: Black is not black, so it gives blue like any unknown
// value.
INSTANTIATE_TEST_SUITE_P(
    Paints, PaintStartTest,
    ::testing::Values(PaintCase{"absent", nullptr, "blueMaterials", "blue"},
                      PaintCase{"black", "black", "blackMaterials", "black"},
                      PaintCase{"capital_black_is_blue", "Black", "blueMaterials", "blue"},
                      PaintCase{"anything_else", "red", "blueMaterials", "blue"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LookTest, OnlyTheBluePaintFlushes) {
    enter_with({{{"type", "CarMaterialManager"},
                 {"blueMaterials", materials("blueMaterials")},
                 {"blackMaterials", materials("blackMaterials")},
                 {"cars", {"Body0", "Body1"}}}});
    auto& paint = comp<CarMaterialManager>("Look");
    // Counted after loading, so flushes made by the start step do not disturb the comparison.
    const auto flushes = prefs().flush_count();
    paint.SetBlackMaterials();
    EXPECT_EQ(prefs().flush_count(), flushes);
    paint.SetBlueMaterials();
    EXPECT_EQ(prefs().flush_count(), flushes + 1);
}

// --- livery ----------------------------------------------------------------------------------

struct LiveryCase {
    const char* setter;
    void (CarMaterialManagerCountry::*op)();
    // Not always the name of the list: the NyanCat setter stores NyanCat but paints from
    // NiyanCatMaterial, and the USA setter stores USALIVERY.
    const char* value;
    const char* list;
    std::vector<std::string> flags;
    bool covers;  // shows To_Enable and hides To_Disable
};

class LiveryTest : public LookTest, public ::testing::WithParamInterface<LiveryCase> {};

TEST_P(LiveryTest, SetterPaintsShowsItsFlagsAndStores) {
    const auto& c = GetParam();
    enter_with({country()});
    auto& livery = comp<CarMaterialManagerCountry>("Look");
    // Start from every flag and stock decal shown, so the setter's hiding shows too.
    for (const char* f : {"UsaFlag", "UaeFlag", "UkFlag3", "Brazil1", "Camo1", "Stock1", "Stock2"})
        obj(f).set_active(true);
    // Hidden first, so a visible Cover afterwards is the setter's doing.
    obj("Cover").set_active(false);
    (livery.*c.op)();
    EXPECT_EQ(body_material(0), std::string(c.list) + "0");
    EXPECT_EQ(body_material(1), std::string(c.list) + "1");
    EXPECT_EQ(shown_flags(), c.flags);
    EXPECT_EQ(active("Cover"), c.covers);
    EXPECT_EQ(active("Stock1"), !c.covers);
    EXPECT_EQ(active("Stock2"), !c.covers);
    EXPECT_EQ(stored("car_materials"), c.value);
}

using C = CarMaterialManagerCountry;
// Four setters, UAE, UK, Italy and Spain, also show the cover and hide the stock decals; the other
// four leave both alone. Which flags appear cannot be derived from the setter's name: Canada shows
// the three UsaFlag objects and USA shows Camo1.
INSTANTIATE_TEST_SUITE_P(
    Liveries, LiveryTest,
    ::testing::Values(
        LiveryCase{"UAE",
                   &C::SetUAEMaterial,
                   "UAEMaterial",
                   "UAEMaterials",
                   {"UaeFlag", "UaeFlag2", "UaeFlag3"},
                   true},
        LiveryCase{"UK",
                   &C::SetUKMaterial,
                   "UKMaterial",
                   "UKMaterials",
                   {"UkFlag", "UkFlag2", "UkFlag3"},
                   true},
        LiveryCase{"Brazil",
                   &C::SetBrazilMaterial,
                   "BrazilMaterial",
                   "BrazilMaterial",
                   {"Brazil1"},
                   false},
        LiveryCase{
            "Italy", &C::SetItalyMaterial, "ItalyMaterial", "ItalyMaterial", {"Italy1"}, true},
        LiveryCase{
            "Spain", &C::SetSpainMaterial, "SpainMaterial", "SpainMaterial", {"Spain1"}, true},
        LiveryCase{
            "NyanCat", &C::SetNyanCatMaterial, "NyanCat", "NiyanCatMaterial", {"Nyan1"}, false},
        LiveryCase{"USA", &C::SetUSALivery, "USALIVERY", "USALiveryMaterial", {"Camo1"}, false},
        LiveryCase{"Canada",
                   &C::SetCanadaMaterial,
                   "CanadaMaterial",
                   "CanadaMaterials",
                   {"UsaFlag", "UsaFlag2", "UsaFlag3"},
                   false}),
    [](const auto& info) { return std::string(info.param.setter); });

struct StoredLivery {
    // A null entry writes nothing, so it stands for an absent key only while no earlier case has
    // stored one; it has to stay first.
    const char* stored;
    const char* list;
    const char* after;
};

TEST_F(LookTest, StartAppliesTheStoredLiveryAndUnknownValuesBecomeCanada) {
    // FranceMaterial shows that an unknown name falls back to Canada, and ukmaterial that a
    // difference in case is enough to make a name unknown.
    const StoredLivery cases[] = {
        {nullptr, "CanadaMaterials", "CanadaMaterial"},
        {"SpainMaterial", "SpainMaterial", "SpainMaterial"},
        {"NyanCat", "NiyanCatMaterial", "NyanCat"},
        {"FranceMaterial", "CanadaMaterials", "CanadaMaterial"},
        {"ukmaterial", "CanadaMaterials", "CanadaMaterial"},
    };
    for (const auto& c : cases) {
        if (c.stored) prefs().set_string("car_materials", c.stored);
        enter_with({country()});
        EXPECT_EQ(body_material(0), std::string(c.list) + "0") << (c.stored ? c.stored : "absent");
        // The fallback is written back too, so the unknown value is gone after one start.
        EXPECT_EQ(stored("car_materials"), c.after);
    }
}

TEST_F(LookTest, UAEWritesItsDiagnosticLine) {
    enter_with({country()});
    comp<C>("Look").SetUAEMaterial();
    EXPECT_TRUE(rt().log().contains("UAE WORKING"));
}

TEST_F(LookTest, AnEmptyBodyListStillHidesFlagsShowsTheCoverAndStores) {
    // The material lists still hold two entries each: more materials than bodies is accepted, only
    // fewer is refused.
    enter_with({country(Json::array())});
    auto& livery = comp<C>("Look");
    obj("UaeFlag").set_active(true);
    obj("Stock1").set_active(true);
    livery.SetUKMaterial();
    // Even the UK flags stay hidden: with no body to paint, the setter hides the old flags but
    // shows none of its own.
    EXPECT_TRUE(shown_flags().empty());
    EXPECT_TRUE(active("Cover"));
    EXPECT_TRUE(active("Stock1")) << "To_Disable is hidden only per body";
    EXPECT_EQ(stored("car_materials"), "UKMaterial");
}

TEST_F(LookTest, ItalyWithoutFlagsLeavesTheStockDecals) {
    Json c = country();
    // Hiding To_Disable depends on the flag list here: with Italy1 in it the Italy setter hides
    // both stock decals, with an empty list it leaves them while still showing the cover.
    c["ItalyFlag"] = Json::array();
    enter_with({c});
    obj("Stock1").set_active(true);
    comp<C>("Look").SetItalyMaterial();
    EXPECT_TRUE(active("Cover"));
    EXPECT_TRUE(active("Stock1"));
}

TEST_F(LookTest, UAEThenBrazilKeepsTheCoverAndHidesTheStockDecals) {
    enter_with({country()});
    auto& livery = comp<C>("Look");
    obj("Stock1").set_active(true);
    livery.SetUAEMaterial();
    // Brazil neither shows nor hides the cover or the stock decals, so what UAE set stays: the
    // look depends on the order of the setters, not just on the last one.
    livery.SetBrazilMaterial();
    EXPECT_TRUE(active("Cover"));
    EXPECT_FALSE(active("Stock1"));
    EXPECT_EQ(shown_flags(), (std::vector<std::string>{"Brazil1"}));
}

// --- plates and rims -------------------------------------------------------------------------

class SwapTest : public LookTest {
protected:
    void enter_swaps() {
        Json extra = Json::array();
        for (const char* o : {"USA1", "USA2", "UK1", "UAE1", "GTR1", "GTR2", "LFA1", "F11"})
            extra.push_back(object(o, false));
        extra.push_back(object("UK2", true));  // authored visible
        enter_with({{{"type", "NumberPlatesSwap"},
                     {"usanumberplate", {"USA1", "USA2"}},
                     {"uknumberplate", {"UK1", "UK2"}},
                     {"uaenumberplate", {"UAE1"}}},
                    {{"type", "WheelsSwap"},
                     {"gtrwheel", {"GTR1", "GTR2"}},
                     {"lfawheels", {"LFA1"}},
                     {"f1wheels", {"F11"}}}},
                   extra);
    }
    NumberPlatesSwap& plates() { return comp<NumberPlatesSwap>("Look"); }
    WheelsSwap& wheels() { return comp<WheelsSwap>("Look"); }
};

TEST_F(SwapTest, AnEmptyStoreShowsUSAPlatesAndGTRRims) {
    enter_swaps();
    EXPECT_TRUE(active("USA1") && active("USA2"));
    EXPECT_TRUE(active("UK2")) << "plates are only shown at start, never hidden";
    EXPECT_FALSE(active("UAE1"));
    // The two components differ here: the plate default is shown but not stored, whereas the GTR
    // default is written.
    EXPECT_EQ(stored("NUMBERPLATE"), "<absent>");
    EXPECT_TRUE(active("GTR1") && active("GTR2"));
    EXPECT_FALSE(active("LFA1"));
    EXPECT_EQ(stored("WheelSelection"), "GTR");
}

TEST_F(SwapTest, StoredChoicesAreShownAtStart) {
    prefs().set_string("NUMBERPLATE", "UAE");
    prefs().set_string("WheelSelection", "F1");
    enter_swaps();
    EXPECT_TRUE(active("UAE1"));
    EXPECT_FALSE(active("USA1"));
    EXPECT_TRUE(active("F11"));
    EXPECT_FALSE(active("GTR1"));
    EXPECT_EQ(stored("WheelSelection"), "F1");
}

TEST_F(SwapTest, UnknownRimValueBecomesGTR) {
    // Lower case does not match LFA, so the fallback is shown and also replaces the stored value.
    prefs().set_string("WheelSelection", "lfa");
    enter_swaps();
    EXPECT_TRUE(active("GTR1"));
    EXPECT_EQ(stored("WheelSelection"), "GTR");
}

TEST_F(SwapTest, PlateSwapStoresOnlyExactValues) {
    enter_swaps();
    plates().NumberPlateSwap("UK");
    EXPECT_TRUE(active("UK1") && active("UK2"));
    // Unlike start, a swap hides the other plate sets.
    EXPECT_FALSE(active("USA1"));
    EXPECT_EQ(stored("NUMBERPLATE"), "UK");
    // An unknown value still hides every set but keeps the last valid choice stored: no plate is
    // visible while the store says UK.
    plates().NumberPlateSwap("usa");
    for (const char* p : {"USA1", "USA2", "UK1", "UK2", "UAE1"}) EXPECT_FALSE(active(p)) << p;
    EXPECT_EQ(stored("NUMBERPLATE"), "UK");
}

TEST_F(SwapTest, TyreSelectionOutsideTheThreeHidesAllAndStoresNothing) {
    enter_swaps();
    wheels().TyreSelectionButton(1);
    EXPECT_TRUE(active("LFA1"));
    EXPECT_FALSE(active("GTR1"));
    EXPECT_EQ(stored("WheelSelection"), "LFA");
    // Index 1 above selected LFA; 3 matches none of the three rim sets, so all are hidden and LFA
    // stays stored.
    wheels().TyreSelectionButton(3);
    for (const char* r : {"GTR1", "GTR2", "LFA1", "F11"}) EXPECT_FALSE(active(r)) << r;
    EXPECT_EQ(stored("WheelSelection"), "LFA");
}

// --- two-colour car sets ---------------------------------------------------------------------

TEST_F(LookTest, ColourButtonsShowOneSetAndStoreItsName) {
    // Black1 starts visible and the blue cars hidden, so the first click has to change both sets.
    enter_with({{{"type", "CarmaterialController"},
                 {"blueCars", {"Blue1", "Blue2"}},
                 {"blackCars", {"Black1"}}}},
               {object("Blue1", false), object("Blue2", false), object("Black1", true)});
    auto& c = comp<CarmaterialController>("Look");
    EXPECT_EQ(stored("selectedCarColor"), "<absent>") << "nothing runs at start";
    c.OnBlueButtonClick();
    EXPECT_TRUE(active("Blue1") && active("Blue2"));
    EXPECT_FALSE(active("Black1"));
    EXPECT_EQ(stored("selectedCarColor"), "blue");
    c.OnBlackButtonClick();
    EXPECT_FALSE(active("Blue1") || active("Blue2"));
    EXPECT_TRUE(active("Black1"));
    EXPECT_EQ(stored("selectedCarColor"), "black");
}

// --- refused content -------------------------------------------------------------------------

TEST_F(LookTest, MaterialListsShorterThanTheBodiesAreRefusedAtLoad) {
    // Blue has enough materials, so only the black list can cause the refusal.
    const Json paint = {{"type", "CarMaterialManager"},
                        {"blueMaterials", materials("blueMaterials")},
                        {"blackMaterials", materials("blackMaterials", 1)},
                        {"cars", {"Body0", "Body1"}}};
    Json livery = country();
    livery["SpainMaterial"] = materials("SpainMaterial", 1);
    struct Refused {
        Json component;
        const char* list;
    } cases[] = {{paint, "'blackMaterials'"}, {livery, "'SpainMaterial'"}};
    // Body i takes material i, so a list of one would leave Body1 without an entry; the loader
    // refuses it up front and names the file, the field and both counts.
    for (const auto& c : cases) {
        Json objects = bodies();
        for (auto& f : flags()) objects.push_back(f);
        objects.push_back(object("Look", true, {c.component}));
        try {
            rt().loader().load_json({{"objects", objects}}, "Garage.json", "Garage");
            ADD_FAILURE() << "accepted " << c.list;
        } catch (const SceneError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("Garage.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.list), std::string::npos) << what;
            EXPECT_NE(what.find("1 materials for 2 car bodies"), std::string::npos) << what;
        }
    }
}

}  // namespace
}  // namespace qv::game
