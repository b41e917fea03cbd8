#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/scene/scene_loader.h"
#include "tests/scenarios/sim_process.h"
#include "tests/support/temp_folder.h"

namespace qv::scenario_test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A content folder small enough to read at a glance, with one of each thing the check looks
// at: a scene from the build list, a prefab instance, an object reference, a button binding,
// a menu command, an asset and a play script.
const std::map<std::string, std::string> kGoodContent = {
    {"build.json", R"({"scenes": ["Menu"]})"},
    {"assets.json", R"({"materials": {"Grass": {"color": [0.3, 0.6, 0.3, 1]}}})"},
    // The sign's button calls the scene's loader: a reference a prefab can resolve only where
    // it is placed.
    {"prefabs/Sign.json", R"({"name": "Sign", "components": [
  {"type": "Text", "text": "Hi"},
  {"type": "Loading", "Loading_Panel": "./Board"},
  {"type": "Button", "onClick": [
    {"target": "Loader", "component": "Loading", "op": "ShowLoadingScreen"}]}],
 "children": [{"name": "Board"}]})"},
    {"scenes/Menu.json", R"({"objects": [
  {"name": "Panel", "active": false},
  {"name": "Loader", "components": [{"type": "Loading", "Loading_Panel": "Panel"}]},
  {"name": "StartButton", "components": [{"type": "Button", "onClick": [
    {"target": "Loader", "component": "Loading", "op": "ShowLoadingScreen"}]}]},
  {"name": "Floor", "components": [{"type": "MeshRenderer", "material": "Grass"}]},
  {"prefab": "Sign", "name": "Sign"},
  {"name": "Menu", "components": [{"type": "MainMenuHandler"}]},
  {"name": "GarageButton", "components": [{"type": "Button", "onClick": [
    {"target": "Menu", "component": "MainMenuHandler", "op": "ButtonFunction", "arg": "Garage"}]}]}
]})"},
    {"play/menu.qvs", "wait 1\nexpect scene Menu\ntap StartButton\n"},
};

// One replacement in one file. Only the first place where the old text occurs is changed, so it
// must be long enough to hit the intended spot: the "ShowLoadingScreen" binding, for example,
// occurs first in StartButton.
struct Mistake {
    std::string file;
    std::string from;
    std::string to;
};

struct BrokenCase {
    std::string name;
    std::vector<Mistake> mistakes;
    // Each problem the check must name, as parts that one line of its output holds together.
    std::vector<std::vector<std::string>> problems;
    std::map<std::string, std::string> added = {};  // files written besides the good ones
    int total = -1;  // when set: the problems counted in all, so that none cascades
};

// The small content's one material with `fields` in place of its colour.
BrokenCase material_case(const std::string& name, const std::string& fields,
                         const std::string& says) {
    return {"a material with " + name,
            {{"assets.json", R"("color": [0.3, 0.6, 0.3, 1])", fields}},
            {{"assets.json", "material 'Grass'", says}},
            {},
            1};
}

// Puts an instance of `prefab` into the menu scene.
Mistake placed_in_menu(const std::string& prefab) {
    return {"scenes/Menu.json", R"({"name": "Panel", "active": false})",
            R"({"name": "Panel", "active": false}, {"prefab": ")" + prefab +
                R"(", "name": "Placed"})"};
}

// Prefabs each placing the next, `links` long: deeper than any stack a recursion over it had.
std::map<std::string, std::string> prefab_chain(int links) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < links; ++i) {
        json p = {{"name", "Link" + std::to_string(i)}};
        if (i + 1 < links) p["children"] = {{{"prefab", "Link" + std::to_string(i + 1)}}};
        files["prefabs/Link" + std::to_string(i) + ".json"] = p.dump();
    }
    return files;
}

// A level timer starting at `seconds`, placed in the menu.
BrokenCase timer_case(const std::string& seconds) {
    return {"a level timer of " + seconds + " s",
            {placed_in_menu("Timer")},
            {{"prefabs/Timer.json", "object 'Timer'", "component 'CountDown'",
              "field 'starttingTime'", "must be from 1 to 3600"},
             {"scenes/Menu.json", "object 'Placed'", "component 'CountDown'",
              "field 'starttingTime'"}},
            {{"prefabs/Timer.json", R"({"name": "Timer", "components": [{"type": "CountDown", )"
                                    R"("starttingTime": )" + seconds + "}]}"}}};
}

// A car of the given scale and mass, placed in the menu; `fault` names what is wrong.
BrokenCase car_case(const std::string& scale, const std::string& mass,
                    std::vector<std::string> fault) {
    std::vector<std::string> in_prefab{"prefabs/Car.json", "object 'Car'"};
    in_prefab.insert(in_prefab.end(), fault.begin(), fault.end());
    return {"a car of scale " + scale + " and mass " + mass,
            {placed_in_menu("Car")},
            {in_prefab},
            {{"prefabs/Car.json", R"({"name": "Car", "scale": [)" + scale + ", " + scale + ", " +
                                      scale + R"(], "components": [{"type": "RigidBody", )"
                                      R"("mass": )" + mass + R"(}, {"type": "CarController"}]})"}}};
}

// Ten prefabs each placing the next ten times: 10^9 objects, in as few bytes.
std::map<std::string, std::string> prefab_fan_out(bool merged) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < 10; ++i) {
        json p = {{"name", "Fan" + std::to_string(i)}, {"children", json::array()}};
        for (int k = 0; i < 9 && k < 10; ++k) {
            json instance = {{"prefab", "Fan" + std::to_string(i + 1)}, {"name", "k" + std::to_string(k)}};
            // An instance that adds a child is merged into a copy rather than built from the
            // prefab's expansion: the copies multiply instead of the objects.
            if (merged) instance["children"] = {{{"name", "Extra"}}};
            p["children"].push_back(instance);
        }
        files["prefabs/Fan" + std::to_string(i) + ".json"] = p.dump();
    }
    return files;
}

const std::vector<BrokenCase> kBrokenCases = {
    {"misspelt component type",
     {{"scenes/Menu.json", R"("type": "Loading")", R"("type": "Loadng")"}},
     {{"scenes/Menu.json", "object 'Loader'", "unknown component type 'Loadng'"}}},
    {"misspelt field",
     {{"scenes/Menu.json", R"("Loading_Panel":)", R"("LoadingPanel":)"}},
     {{"scenes/Menu.json", "object 'Loader'", "component 'Loading'", "field 'LoadingPanel'",
       "unknown field"}}},
    {"misspelt operation in a button binding",
     {{"scenes/Menu.json", R"("op": "ShowLoadingScreen")", R"("op": "ShowLoadScreen")"}},
     {{"scenes/Menu.json", "object 'StartButton'", "component 'Button'", "field 'onClick'",
       "no public operation 'ShowLoadScreen'"}}},
    {"dangling object reference",
     {{"scenes/Menu.json", R"("Loading_Panel": "Panel")", R"("Loading_Panel": "Pannel")"}},
     {{"scenes/Menu.json", "object 'Loader'", "component 'Loading'", "field 'Loading_Panel'",
       "'Pannel' names no object"}}},
    {"dangling asset",
     {{"scenes/Menu.json", R"("material": "Grass")", R"("material": "Gras")"}},
     {{"scenes/Menu.json", "object 'Floor'", "component 'MeshRenderer'", "field 'material'",
       "no material named 'Gras'"}}},
    {"menu command that is not a row of the command table",
     {{"scenes/Menu.json", R"("arg": "Garage")", R"("arg": "garage")"}},
     {{"scenes/Menu.json", "object 'GarageButton'", "'garage'", "menu's command table"}}},
    {"dangling prefab",
     {{"scenes/Menu.json", R"("prefab": "Sign")", R"("prefab": "Sing")"}},
     {{"scenes/Menu.json", "no prefab named 'Sing'"}}},
    {"misspelt field in a prefab, named in the prefab and in the scene that uses it",
     {{"prefabs/Sign.json", R"("text":)", R"("txt":)"}},
     {{"prefabs/Sign.json", "object 'Sign'", "component 'Text'", "field 'txt'"},
      {"scenes/Menu.json", "object 'Sign'", "component 'Text'", "field 'txt'"}}},
    {"dangling reference inside a prefab",
     {{"prefabs/Sign.json", R"("./Board")", R"("./Bored")"}},
     {{"prefabs/Sign.json", "object 'Sign'", "component 'Loading'", "field 'Loading_Panel'",
       "'./Bored' names no object"}}},
    {"bad play-script line", {{"play/menu.qvs", "wait 1", "wiat 1"}}, {{"play/menu.qvs:1:"}}},
    {"build list naming a scene outside the scenes folder, refused as the game refuses it",
     {{"build.json", R"(["Menu"])", R"(["../Menu"])"}},
     {{"build.json", "scene name \"../Menu\" is not a plain file name"}}},
    {"play script expecting a scene the build list lacks",
     {{"play/menu.qvs", "expect scene Menu", "expect scene Manu"}},
     {{"play/menu.qvs:2:", "'Manu'"}}},
    {"every mistake of a load is named, not only the first",
     {{"scenes/Menu.json", R"("Loading_Panel":)", R"("LoadingPanel":)"},
      {"scenes/Menu.json", R"("material": "Grass")", R"("material": "Gras")"},
      {"play/menu.qvs", "wait 1", "wiat 1"},
      {"play/menu.qvs", "tap StartButton", "tap"}},
     {{"scenes/Menu.json", "field 'LoadingPanel'"},
      {"scenes/Menu.json", "no material named 'Gras'"},
      {"play/menu.qvs:1:"},
      {"play/menu.qvs:3:"}}},
    {"a chain of prefabs each placing the next, deeper than the stack",
     {placed_in_menu("Link0")},
     {{"scenes/Menu.json", "prefab Link0", "nested too deeply"},
      {"prefabs/Link0.json", "prefab Link0", "nested too deeply"}},
     prefab_chain(3000)},
    {"prefabs placing each other ten times over, ten deep",
     {placed_in_menu("Fan0")},
     {{"scenes/Menu.json", "prefab 'Fan", "builds more than 200000 objects"},
      {"prefabs/Fan0.json", "prefab 'Fan", "builds more than 200000 objects"}},
     prefab_fan_out(false)},
    {"prefabs merged into each other ten times over, ten deep",
     {placed_in_menu("Fan0")},
     {{"scenes/Menu.json", "prefab 'Fan", "builds more than 200000 objects"}},
     prefab_fan_out(true)},
    timer_case("1e20"),
    timer_case("-60"),
    timer_case("0"),
    timer_case("1e-30"),
    car_case("0", "1200", {"component 'CarController'", "a car's object is scaled from 0.1 to 10"}),
    car_case("1e30", "1200",
             {"component 'CarController'", "a car's object is scaled from 0.1 to 10"}),
    car_case("1", "1e38",
             {"component 'RigidBody'", "field 'mass'", "must be from 0.01 to 100000"}),
    material_case("a number for a texture", R"("texture": 5)",
                  "field 'texture' is a name (a text), not 5"),
    material_case("a short colour", R"("color": [1, 0])",
                  "field 'color' is [r, g, b] or [r, g, b, a], each from 0 to 1, not [1,0]"),
    material_case("a colour as a text", R"("color": "green")", "field 'color' is [r, g, b]"),
    material_case("a colour of 1e300", R"("color": [1e300, 0, 0])", "field 'color' is [r, g, b]"),
    material_case("an emission of 1e300", R"("emission": 1e300)",
                  "field 'emission' is a number from 0 to 10"),
    material_case("a misspelt key", R"("colour": [1, 0, 0])", "field 'colour' is not a field"),
    material_case("a mesh, which is the renderer's", R"("mesh": "cylindre")",
                  "field 'mesh' is not a field"),
    {"a key given twice in one object",
     {{"scenes/Menu.json", R"({"name": "Panel", "active": false})",
       R"({"name": "Panel", "active": false, "active": true})"}},
     {{"scenes/Menu.json", "the key \"active\" is given twice in one object"}}},
    {"an object without a name",
     {{"scenes/Menu.json", R"({"name": "Panel", "active": false})", R"({"active": false})"}},
     {{"scenes/Menu.json", "object 'Object'", "an object needs a \"name\""}}},
    {"a seconds setting that would hold the game for ever",
     {},
     {{"settings.json", "consent.latency_seconds expects a number of seconds from 0 to 3600",
       "has 1e+308"}},
     {{"settings.json", R"({"consent": {"latency_seconds": 1e308}})"}}},
    {"a null setting",
     {},
     {{"settings.json", "rate.threshold expects a whole number", "has null"}},
     {{"settings.json", R"({"rate": {"threshold": null}})"}}},
    {"an older script name used as a settings-file key",
     {},
     {{"settings.json", "ads.latency is not a setting", "the file's key is ads.latency_seconds"}},
     {{"settings.json", R"({"ads": {"latency": 0.5}})"}}},
};

class ContentCheckTest : public ::testing::Test {
protected:
    // Writes the small content folder with the mistakes made, and returns it.
    fs::path write_content(const std::string& name, const std::vector<Mistake>& mistakes,
                           const std::map<std::string, std::string>& added = {}) {
        fs::path root = dir_ / name;
        for (const auto& [file, text] : added) {
            fs::create_directories((root / file).parent_path());
            std::ofstream(root / file) << text;
        }
        for (auto [file, text] : kGoodContent) {
            for (const Mistake& m : mistakes) {
                if (m.file != file) continue;
                auto at = text.find(m.from);
                if (at == std::string::npos) throw std::logic_error("no '" + m.from + "' in " + file);
                text.replace(at, m.from.size(), m.to);
            }
            fs::create_directories((root / file).parent_path());
            std::ofstream(root / file) << text;
        }
        return root;
    }

    // Bounded: content that would crash through the stack, hang or grow without end fails here
    // (on a 4 MB stack, a minute of CPU and 2 GB) rather than taking the machine.
    SimResult check(const fs::path& content) {
        return run_sim_bounded({"--check-content", "--content", content.string()}, dir_.path(),
                               SimBounds{});
    }

    test_support::TempFolder dir_{"qv-check"};
};

// Tells whether one single line holds all the parts, in any order. A file name on one line and the
// field on the next do not count as a match, so a message must say where its fault is. Empty
// output has no lines and gives false.
bool some_line_holds(const std::string& output, const std::vector<std::string>& parts) {
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        bool all = true;
        for (const std::string& p : parts) all = all && line.find(p) != std::string::npos;
        if (all) return true;
    }
    return false;
}

TEST_F(ContentCheckTest, TheSmallContentAndTheRealContentPass) {
    SimResult small = check(write_content("good", {}));
    EXPECT_EQ(small.exit_code, 0) << small.all();
    // The counts follow from the good content: one scene, one prefab and one play script. The
    // build list and the assets are not in the figures, so adding a scene, prefab or script there
    // means changing this text.
    EXPECT_NE(small.out.find("1 scenes, 1 prefabs and 1 play scripts checked"), std::string::npos)
        << small.all();

    SimResult real = check(fs::path(QV_SOURCE_DIR) / "content");
    EXPECT_EQ(real.exit_code, 0) << real.all();
    // The real content must also leave the error output empty; an exit code of 0 alone would let a
    // warning pass.
    EXPECT_EQ(real.err, "");
}

TEST_F(ContentCheckTest, EachMistakeFailsTheCheckNamingWhereItIs) {
    int n = 0;
    for (const BrokenCase& c : kBrokenCases) {
        SCOPED_TRACE(c.name);
        SimResult r = check(write_content("case" + std::to_string(n++), c.mistakes, c.added));
        EXPECT_EQ(r.exit_code, 1) << r.all();
        for (const auto& parts : c.problems)
            EXPECT_TRUE(some_line_holds(r.err, parts))
                << "no line names all of: " << json(parts).dump() << "\n" << r.all();
        if (c.total >= 0) {
            EXPECT_TRUE(some_line_holds(r.err, {": " + std::to_string(c.total) + " problem"}))
                << r.all();
        }
    }
}

TEST_F(ContentCheckTest, AMistakeRepeatedInEveryInstanceIsCountedButShownAFewTimes) {
    std::string signs;
    // Each piece starts with a comma, so the pieces can follow directly after the instance already
    // in the scene. Their names run from "Sign 0" to "Sign 29".
    for (int i = 0; i < 30; ++i)
        signs += R"(, {"prefab": "Sign", "name": "Sign )" + std::to_string(i) + R"("})";
    // The second edit replaces the existing instance with itself and the 30 new ones, making 31.
    // The first breaks the prefab they share, so one misspelt field turns up in every instance and
    // once in the prefab.
    fs::path content = write_content(
        "many", {{"prefabs/Sign.json", R"("text":)", R"("txt":)"},
                 {"scenes/Menu.json", R"({"prefab": "Sign", "name": "Sign"})",
                  R"({"prefab": "Sign", "name": "Sign"})" + signs}});
    SimResult r = check(content);
    EXPECT_EQ(r.exit_code, 1);
    // 31 in the scene, one in the prefab.
    EXPECT_TRUE(some_line_holds(r.err, {"scenes/Menu.json", "and 11 more problems"})) << r.err;
    // The scene's part sums up 11 of its 31 problems, which leaves 20 shown, while the total still
    // counts 31 + 1 = 32.
    EXPECT_TRUE(some_line_holds(r.err, {": 32 problems"})) << r.err;
}

TEST_F(ContentCheckTest, AMissingContentFolderOrBuildListIsAProblem) {
    // This folder is not created, and the message must name it.
    SimResult none = check(dir_ / "nowhere");
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_NE(none.err.find("nowhere"), std::string::npos) << none.all();

    fs::path content = write_content("nobuild", {});
    // Removed from otherwise good content, so the missing build list is the one fault to report.
    fs::remove(content / "build.json");
    SimResult r = check(content);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(some_line_holds(r.err, {"build.json"})) << r.all();
}

// The real content with one scene left out of its build list: the check names each scene file
// whose content loads it (a level list, the menu's level loads, the consent prompt's end, a
// level's way home); and in play a level of a mode left out takes the failed-load path of a
// broken scene: the notice, back to the menu, and a run that fails.
struct LeftOut {
    const char* scene;
    // Each problem the check must name, as parts that one line of its output holds together.
    std::vector<std::vector<std::string>> problems;
};

// A copy of the real content to change.
class RealContentTest : public ContentCheckTest {
protected:
    fs::path real_content() {
        const fs::path content = dir_ / "content";
        fs::copy(fs::path(QV_SOURCE_DIR) / "content", content, fs::copy_options::recursive);
        return content;
    }
    fs::path content_without(const std::string& scene) {
        const fs::path content = real_content();
        json build = json::parse(read_file(content / "build.json"));
        auto& names = build["scenes"];
        names.erase(std::remove(names.begin(), names.end(), scene), names.end());
        std::ofstream(content / "build.json") << build.dump();
        return content;
    }
};

class LeftOutOfTheBuildTest : public RealContentTest,
                              public ::testing::WithParamInterface<LeftOut> {};

TEST_P(LeftOutOfTheBuildTest, IsNamedWhereverTheContentLoadsIt) {
    SimResult r = check(content_without(GetParam().scene));
    EXPECT_EQ(r.exit_code, 1) << r.all();
    for (const auto& parts : GetParam().problems)
        EXPECT_TRUE(some_line_holds(r.err, parts))
            << "no line names all of: " << json(parts).dump() << "\n"
            << r.all();
}

const std::string kNotInBuild = "', which is not in the build list";

INSTANTIATE_TEST_SUITE_P(
    RealContent, LeftOutOfTheBuildTest,
    ::testing::Values(
        LeftOut{"StuntModeGameplay",
                {{"scenes/MainMenu.json", "StuntModeGrid", "LevelButtonGrid.scene",
                  "'StuntModeGameplay" + kNotInBuild}}},
        LeftOut{"Splash",
                {{"scenes/Consent.json", "GDPRScript loads scene 'Splash" + kNotInBuild}}},
        // The splash goes on by build index: without the scene before it, into the career mode.
        LeftOut{"Consent",
                {{"scenes/Splash.json", "component 'SplashSceneManager'", "field 'SceneIndex'",
                  "build index 2 is 'GamPlayPoliceCars', not the menu 'MainMenu'"}}},
        LeftOut{
            "MainMenu",
            {{"scenes/GamPlayPoliceCars.json", "GameManager loads scene 'MainMenu" + kNotInBuild},
             {"scenes/StuntModeGameplay.json",
              "GameManager loads scene 'MainMenu" + kNotInBuild}}}),
    [](const auto& info) { return std::string(info.param.scene); });

// The real content with one line changed: mistakes that load but go wrong only in play.
struct RealMistake {
    const char* name;
    const char* file;
    std::string line, replacement;
    std::vector<std::string> problem;
};

class RealContentMistakeTest : public RealContentTest,
                               public ::testing::WithParamInterface<RealMistake> {};

TEST_P(RealContentMistakeTest, IsNamedWhereItIs) {
    const RealMistake& m = GetParam();
    const fs::path content = real_content();
    std::string text = read_file(content / m.file);
    const auto at = text.find(m.line);
    ASSERT_NE(at, std::string::npos) << m.line;
    text.replace(at, m.line.size(), m.replacement);
    std::ofstream(content / m.file) << text;
    SimResult r = check(content);
    EXPECT_EQ(r.exit_code, 1) << r.all();
    EXPECT_TRUE(some_line_holds(r.err, m.problem))
        << "no line names all of: " << json(m.problem).dump() << "\n" << r.all();
}

const std::string kCareer3 = R"({"prefab": "levels/CareerLevel3"},)";
const std::string kRoute3 = R"(  {"type": "RouteBuilder", "route": )";

INSTANTIATE_TEST_SUITE_P(
    RealContent, RealContentMistakeTest,
    ::testing::Values(
        RealMistake{"TwoLevelsOfOneName", "scenes/GamPlayPoliceCars.json", kCareer3,
                    kCareer3 + "\n  " + kCareer3,
                    {"scenes/GamPlayPoliceCars.json", "component 'GameManager'", "field 'Levels'",
                     "levels 3 and 4 are both named 'CareerLevel3'"}},
        RealMistake{"NoPlaceholder", "scenes/GamPlayPoliceCars.json",
                    R"({"name": "CareerLevel0", "active": false},)", "",
                    {"scenes/GamPlayPoliceCars.json", "field 'Levels'",
                     "place 0 is the placeholder", "'CareerLevel1' there is a level"}},
        RealMistake{"TwoRouteBuilders", "prefabs/levels/CareerLevel3.json", kRoute3,
                    kRoute3 + R"([["straight", 50]]},)" + "\n" + kRoute3,
                    {"prefabs/levels/CareerLevel3.json", "component 'RouteBuilder'",
                     "this one has two"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The real content with one field of one object changed, read and written as JSON so that the
// case does not hang on the file's layout: an interface that loads but that a player could not
// use at some screen size, as the layout check of play would find it.
struct LayoutMistake {
    const char* name;
    const char* file;
    std::string object;  // the name of the object to change, found anywhere in the file
    std::string component;
    std::string field;
    json value;
    std::vector<std::string> problem;
};

void PrintTo(const LayoutMistake& m, std::ostream* os) {
    *os << m.name;
}

// Among a scene's objects, their children and what an instance adds to its prefab's.
json* object_named(json& node, const std::string& name) {
    if (!node.is_object()) return nullptr;
    if (node.value("name", "") == name) return &node;
    for (const char* key : {"objects", "children", "overrides"})
        if (node.contains(key))
            for (json& child : node[key])
                if (json* found = object_named(child, name)) return found;
    return nullptr;
}

class LayoutMistakeTest : public RealContentTest,
                          public ::testing::WithParamInterface<LayoutMistake> {};

TEST_P(LayoutMistakeTest, IsNamedWithTheRuleItBreaks) {
    const LayoutMistake& m = GetParam();
    const fs::path content = real_content();
    json doc = SceneLoader::read_json(content / m.file);
    json* object = object_named(doc, m.object);
    ASSERT_NE(object, nullptr) << m.object;
    bool set = false;
    for (json& c : (*object)["components"])
        if (c.value("type", "") == m.component) {
            c[m.field] = m.value;
            set = true;
        }
    ASSERT_TRUE(set) << m.object << " has no " << m.component;
    std::ofstream(content / m.file) << doc.dump(1);
    SimResult r = check(content);
    EXPECT_EQ(r.exit_code, 1) << r.all();
    EXPECT_TRUE(some_line_holds(r.err, m.problem))
        << "no line names all of: " << json(m.problem).dump() << "\n" << r.all();
}

const std::string kCareerGrid =
    "Canvas/levelselectionmenu/levelselectionmenuGrid/CareerLevelButton";

INSTANTIATE_TEST_SUITE_P(
    RealContent, LayoutMistakeTest,
    ::testing::Values(
        // The level lists: a grid that runs off the screen, and buttons laid over each other.
        LayoutMistake{"LevelGridOfOneColumn", "scenes/MainMenu.json", "levelselectionmenuGrid",
                      "LevelButtonGrid", "columns", 1,
                      {"scenes/MainMenu.json", "object '" + kCareerGrid,
                       "(with 'Canvas/levelselectionmenu' shown)", "off the screen"}},
        LayoutMistake{"LevelGridOfOneRow", "scenes/MainMenu.json", "levelselectionmenuGrid",
                      "LevelButtonGrid", "columns", 2147483647,
                      {"scenes/MainMenu.json", "object '" + kCareerGrid + "15'", "off the screen"}},
        LayoutMistake{"LevelGridOfTooLongAStep", "scenes/MainMenu.json", "levelselectionmenuGrid",
                      "LevelButtonGrid", "step", json::array({1e38, -150}),
                      {"scenes/MainMenu.json", "object '" + kCareerGrid + "5'",
                       "component 'RectTransform'", "field 'anchoredPosition'",
                       "number out of range"}},
        LayoutMistake{"LevelGridOfOverlappingTiles", "scenes/MainMenu.json",
                      "levelselectionmenuGrid", "LevelButtonGrid", "step",
                      json::array({150, -150}),
                      {"scenes/MainMenu.json", "object '" + kCareerGrid + "1'",
                       "overlaps " + kCareerGrid + "2"}},
        // The level HUD: a button past the edge, two buttons over each other (the stunt tips
        // under the grown pause button), a panel set off centre, the steering wheel against the
        // gear.
        LayoutMistake{"PauseButtonOffTheScreen", "prefabs/LevelHUD.json", "PauseButton",
                      "RectTransform", "anchoredPosition", json::array({100, 0}),
                      {"scenes/GamPlayPoliceCars.json", "object 'Canvas/HUDTop/PauseButton'",
                       "at 1280x720, 2340x1080 and 1024x768 (with 'Canvas/HUDTop' shown)",
                       "off the screen"}},
        // A button of a panel carries no mark: every button is held to a finger's size.
        LayoutMistake{"PauseMenuButtonUnderAFingersSize", "prefabs/LevelHUD.json", "HomeButton",
                      "RectTransform", "sizeDelta", json::array({360, 70}),
                      {"scenes/StuntModeGameplay.json",
                       "object 'Canvas/PauseMenu/BackGroundPanels/HomeButton'",
                       "(with 'Canvas/PauseMenu' shown)", "dp, under a finger's 44"}},
        // Two buttons nearer than a finger can tell apart: the garage's tabs at their old step.
        LayoutMistake{"GarageTabsTooNear", "scenes/MainMenu.json", "RimsTab", "RectTransform",
                      "anchoredPosition", json::array({272, -206}),
                      {"scenes/MainMenu.json", "object 'Canvas/CustomizationPanel/SkinsTab'",
                       "dp from Canvas/CustomizationPanel/RimsTab, under 8"}},
        LayoutMistake{"StuntTipsOverThePauseButton", "scenes/StuntModeGameplay.json",
                      "StuntTipsButton", "RectTransform", "anchoredPosition",
                      json::array({-120, 0}),
                      {"scenes/StuntModeGameplay.json", "object 'Canvas/HUDTop/PauseButton'",
                       "overlaps Canvas/HUDTop/StuntTipsButton"}},
        LayoutMistake{"WinTitleLeftOfCentre", "prefabs/LevelHUD.json", "WinTitle",
                      "RectTransform", "anchoredPosition", json::array({-250, 40}),
                      {"scenes/GameplayCountryCars.json", "object 'Canvas/YouWinPanel'",
                       "(with 'Canvas/YouWinPanel' shown)", "content", "dp left of the centre"}},
        LayoutMistake{"ObjectivePanelLeftOfCentre", "prefabs/LevelHUD.json", "ObjectivePanel",
                      "RectTransform", "anchoredPosition", json::array({-250, -40}),
                      {"scenes/StuntModeGameplay.json", "object 'Canvas/ObjectivePanel'",
                       "content", "dp left of the centre"}},
        LayoutMistake{"SteeringWheelAgainstTheGear", "prefabs/LevelHUD.json", "SteeringWheel",
                      "RectTransform", "sizeDelta", json::array({320, 220}),
                      {"scenes/GamPlayPoliceCars.json",
                       "object 'Canvas/ControllerPanel/Drive/DriveToggle'",
                       "(with 'Canvas/ControllerPanel/SteeringWheel' shown)",
                       "dp from Canvas/ControllerPanel/SteeringWheel, under 12"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One level more than the career list's three rows of five hold: its button goes under the
// banner, which the check names though the level itself is sound; the list of six columns the
// level guide gives for it passes.
TEST_F(RealContentTest, ALevelPastTheRowsOfItsListIsNamedWhereItsButtonGoes) {
    const fs::path content = real_content();
    fs::copy_file(fs::path(QV_SOURCE_DIR) / "tests/added_level/CareerLevel16.json",
                  content / "prefabs/levels/CareerLevel16.json");
    const fs::path scene = content / "scenes/GamPlayPoliceCars.json";
    json doc = SceneLoader::read_json(scene);
    json* levels = object_named(doc, "Levels");
    ASSERT_NE(levels, nullptr);
    (*levels)["children"].push_back({{"prefab", "levels/CareerLevel16"}});
    std::ofstream(scene) << doc.dump(1);
    SimResult r = check(content);
    EXPECT_EQ(r.exit_code, 1) << r.all();
    EXPECT_TRUE(some_line_holds(r.err, {"scenes/MainMenu.json", "object '" + kCareerGrid + "16'",
                                        "(with 'Canvas/levelselectionmenu' shown)",
                                        "under the banner"}))
        << r.all();

    const fs::path menu = content / "scenes/MainMenu.json";
    json menu_doc = SceneLoader::read_json(menu);
    json* grid = object_named(menu_doc, "levelselectionmenuGrid");
    ASSERT_NE(grid, nullptr);
    for (json& c : (*grid)["components"])
        if (c.value("type", "") == "LevelButtonGrid")
            c.update({{"columns", 6}, {"first", {-475, 130}}, {"step", {190, -150}}});
    std::ofstream(menu) << menu_doc.dump(1);
    r = check(content);
    EXPECT_EQ(r.exit_code, 0) << r.all();
}

// A level file that can't be built leaves its whole level list unbuilt in the check; the lists of
// the level's cars that point into it are one line, not a line each.
TEST_F(RealContentTest, OneBrokenLevelFileIsNamedWithoutALineForEveryListIntoItsLevels) {
    const fs::path content = real_content();
    const fs::path level = content / "prefabs/levels/CareerLevel3.json";
    std::ofstream(level) << "{{" << read_file(level);
    SimResult r = check(content);
    EXPECT_EQ(r.exit_code, 1) << r.all();
    EXPECT_TRUE(some_line_holds(r.err, {"prefabs/levels/CareerLevel3.json", "not valid JSON"}))
        << r.all();
    EXPECT_TRUE(some_line_holds(r.err, {"scenes/GamPlayPoliceCars.json", "references into 'Levels'",
                                        "could not be built"}))
        << r.all();
    EXPECT_EQ(r.err.find("matches no object"), std::string::npos) << r.all();
    EXPECT_EQ(r.err.find("names no object"), std::string::npos) << r.all();
}

TEST_F(LeftOutOfTheBuildTest, ALevelOfAModeLeftOutFailsAsABrokenSceneDoes) {
    const fs::path content = content_without("StuntModeGameplay");
    const auto script = dir_.write("stunt.qvs", R"(wait 1.5
pref int ModeUnlocked2 1
wait 15.5
tap TapToPlayButton
tap PlayButton
tap StuntModeButton
tap StuntLevelButton1
wait 7
expect active TapToPlayPanel
tap StartButton
frames 2
expect scene MainMenu
expect inactive TapToPlayPanel
)");
    const auto trace = dir_ / "trace.jsonl";
    SimResult r = run_sim({"--content", content.string(), "--data-dir", (dir_ / "data").string(),
                           "--fresh", "--trace", trace.string(), script.string()},
                          dir_.path());
    EXPECT_EQ(r.exit_code, 1) << r.all();
    EXPECT_NE(r.all().find("1 scene load failed"), std::string::npos) << r.all();
    const std::string lines = read_file(trace);
    EXPECT_NE(lines.find(R"("kind":"scene_load_failed")"), std::string::npos);
    EXPECT_NE(lines.find(R"("kind":"notice")"), std::string::npos);
}

// The listing comes from the classes' own bind(): a field's type, a reference's component and
// an operation's argument are what the code declares.
TEST_F(ContentCheckTest, TheListingShowsTheRegisteredFieldsAndOperations) {
    SimResult r = run_sim({"--list-components"}, dir_.path());
    // Stops here on failure, as parsing the output of a failed run would throw and hide the real
    // reason.
    ASSERT_EQ(r.exit_code, 0) << r.all();
    json doc = json::parse(r.out);
    // Gives a copy of the component's entry, or null if none has that name. Looking up "fields" in
    // a null value yields another null, so a component that is not registered fails the checks
    // below instead of throwing.
    auto find = [&](const std::string& name) {
        for (auto& c : doc["components"])
            if (c["name"] == name) return c;
        return json();
    };
    // Finds the first entry with the name and compares one of its values. A null or empty list has
    // no entries and gives false.
    auto has = [](const json& list, const std::string& name, const std::string& key,
                  const std::string& value) {
        for (auto& e : list)
            if (e["name"] == name) return e[key] == value;
        return false;
    };
    json button = find("Button");
    EXPECT_TRUE(has(button["fields"], "onClick", "type", "list<binding>")) << button.dump();
    EXPECT_TRUE(has(button["fields"], "interactable", "type", "bool")) << button.dump();
    json loading = find("Loading");
    EXPECT_TRUE(has(loading["fields"], "Loading_Panel", "type", "object")) << loading.dump();
    EXPECT_TRUE(has(loading["operations"], "ShowLoadingScreen", "argument", "none"));
    json menu = find("MainMenuHandler");
    EXPECT_TRUE(has(menu["operations"], "ButtonFunction", "argument", "string")) << menu.dump();
    // SetActive belongs to objects themselves, so it is listed apart from the components'
    // operations.
    EXPECT_TRUE(has(doc["objectOperations"], "SetActive", "argument", "bool"));
    // A reference to a component names the component's registered type.
    bool names_a_component = false;
    for (auto& c : doc["components"])
        for (auto& f : c["fields"])
            names_a_component = names_a_component || (c["name"] == "GameManager" && f["name"] == "carMaterialManager" && f["type"] == "ref CarMaterialManager");
    EXPECT_TRUE(names_a_component);
}

}  // namespace
}  // namespace qv::scenario_test
