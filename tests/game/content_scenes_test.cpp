#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "engine/render/animator.h"
#include "engine/render/render.h"
#include "engine/scene/runtime.h"
#include "engine/scene/runtime_options.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/hold_axis.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_layout.h"
#include "game/gameplay/game_manager.h"
#include "game/menu/click_sound.h"
#include "game/menu/main_menu_handler.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/temp_folder.h"

namespace qv::game {
namespace {

const std::filesystem::path kContent = QV_SOURCE_DIR "/content";

// The only strings a button may send to ButtonFunction: the rows of the menu's command table.
std::set<std::string> menu_commands() {
    std::set<std::string> out;
    for (const auto& row : MainMenuHandler::Commands()) out.emplace(row.name);
    return out;
}

// The real content, read by the engine's loader as a scene load reads it.
class ContentScenesTest : public ::testing::Test {
protected:
    ContentScenesTest() {
        // data_ can be used here because members are initialised before the constructor body runs.
        rt_ = std::make_unique<Runtime>(RuntimeOptions{.content_dir = kContent, .data_dir = data_});
        rt_->load_build_list();
    }
    ~ContentScenesTest() override {
        // The runtime is shut down and destroyed in the body, while the temporary folder still
        // exists; the members go only afterwards.
        rt_->shutdown();
        rt_.reset();
    }
    // The caller owns the scene. Pointers taken from it, such as those bindings() returns, die
    // with it.
    std::unique_ptr<Scene> load(const std::string& name) {
        return rt_->loader().load_file(rt_->scene_file(name), name);
    }
    // Every binding a control or an animation event of the scene makes, with where it sits.
    static std::vector<std::pair<std::string, const OpBinding*>> bindings(Scene& scene) {
        // The pointers lead into the handler and clip lists of the scene's components, so keep the
        // scene alive and those lists unchanged while the result is in use. The paths are separate
        // strings.
        std::vector<std::pair<std::string, const OpBinding*>> out;
        for (auto& root : scene.roots())
            root->walk([&](Object& o) {
                if (auto* b = o.get_component<Button>())
                    for (auto& c : b->onClick) out.emplace_back(o.path(), &c);
                if (auto* a = o.get_component<Animator>())
                    for (auto& clip : a->clips)
                        for (auto& e : clip.events) out.emplace_back(o.path(), &e.call);
            });
        return out;
    }
    // Must stay declared before data_, which is built from it: members are initialised in order of
    // declaration.
    test_support::TempFolder folder_{"qv-content"};
    const std::filesystem::path data_ = folder_ / "data";
    std::unique_ptr<Runtime> rt_;
};

TEST_F(ContentScenesTest, BuildListStartsWithConsentAndNamesEveryScene) {
    const std::vector<std::string> want = {
        "Consent",          "Splash", "MainMenu", "GamPlayPoliceCars", "GameplayCountryCars",
        "StuntModeGameplay"};
    EXPECT_EQ(rt_->build_list(), want);
    // Indexes count from 0: "Consent" is 0, "Splash" 1 and "MainMenu" 2.
    EXPECT_EQ(rt_->build_index_of("MainMenu"), 2);
}

TEST_F(ContentScenesTest, EverySceneOfTheBuildLoadsWithoutError) {
    for (const auto& name : rt_->build_list()) {
        SCOPED_TRACE(name);
        // Declared outside the macro, because ASSERT_NO_THROW runs its statement in a scope of its
        // own and the next check needs the scene.
        std::unique_ptr<Scene> scene;
        ASSERT_NO_THROW(scene = load(name));
        EXPECT_FALSE(scene->roots().empty());
    }
}

// The window keeps each scene's expansions between runs: what it builds from them is what the
// content builds, for every scene.
TEST_F(ContentScenesTest, EverySceneBuildsFromItsCacheAsFromItsFiles) {
    const auto cache = data_ / "scene-cache";
    for (const auto& name : rt_->build_list()) {
        SCOPED_TRACE(name);
        const auto file = rt_->scene_file(name);
        const std::string plain = engine_test::describe(*load(name));
        for (const char* use : {"built", "cache"}) {
            SceneLoader fresh(kContent, rt_->assets());
            fresh.use_cache(cache);
            EXPECT_EQ(engine_test::describe(*fresh.load_file(file, name)), plain);
            EXPECT_EQ(fresh.last_cache_use(), use);
        }
    }
}

TEST_F(ContentScenesTest, EveryPrefabBuildsOnItsOwnOrInsideTheScenes) {
    // Prefabs that reach outside themselves (a goal naming the win panel, a coin its label)
    // resolve only in a scene, and the scene loads cover them. The others build alone.
    for (const char* prefab :
         {"RoadPiece", "RoadMarking", "Barrier", "Tree", "Building", "StreetLight", "Ramp",
          "Spinner", "Waypoint", "CarVisual", "HoldControl", "Windmill", "TextButton"}) {
        SCOPED_TRACE(prefab);
        EXPECT_NO_THROW(rt_->loader().build_prefab(prefab));
    }
}

TEST_F(ContentScenesTest, EveryBindingCallsAnOperationOnALiveTargetAndEveryCommandIsARow) {
    const std::set<std::string> kCommands = menu_commands();
    // Gathered over all scenes, so a command passes the final check if a control in any one of
    // them sends it.
    std::set<std::string> sent;
    for (const auto& name : rt_->build_list()) {
        auto scene = load(name);
        for (auto& [where, b] : bindings(*scene)) {
            SCOPED_TRACE(name + ": " + where + ": " + b->describe());
            ASSERT_NE(b->target.get(), nullptr);
            // A "GameObject" binding is held only to a live target. For the others the component
            // must have been resolved too, and the registry must know both the type and the
            // operation.
            if (b->component_type != "GameObject") {
                EXPECT_NE(b->component.get(), nullptr);
                const TypeInfo* info = Registry::get().find(b->component_type);
                ASSERT_NE(info, nullptr);
                EXPECT_NE(info->find_op(b->op), nullptr);
            }
            if (b->component_type == "MainMenuHandler" && b->op == "ButtonFunction") {
                // Checked with ASSERT because std::get throws when the variant holds another type.
                ASSERT_TRUE(std::holds_alternative<std::string>(b->arg));
                const auto& command = std::get<std::string>(b->arg);
                EXPECT_TRUE(kCommands.count(command)) << "not a command: " << command;
                sent.insert(command);
            }
        }
    }
    // and every row of the table has a control that sends it
    for (const auto& command : kCommands) EXPECT_TRUE(sent.count(command)) << command;
}

TEST_F(ContentScenesTest, EveryMenuOperationHasAControl) {
    auto scene = load("MainMenu");
    std::set<std::string> bound;
    for (auto& [where, b] : bindings(*scene))
        if (b->component_type == "MainMenuHandler") bound.insert(b->op);
    // The menu's buttons sound their click through a ClickSound rather than a binding.
    for (auto& root : scene->roots())
        root->walk([&](Object& o) {
            if (o.get_component<ClickSound>())
                bound.insert("clickSound");
        });
    const TypeInfo* info = Registry::get().find("MainMenuHandler");
    ASSERT_NE(info, nullptr);
    for (const auto& op : info->ops) EXPECT_TRUE(bound.count(op.name)) << op.name;
}

// Each mode's list holds the empty placeholder at position 0 and the levels after it, each with
// a car, a goal (or a fugitive with the goal on it) carrying the mode's completion trigger, coins, a guidance arrow and a trail built
// from its route; the level manager lists them all and the menu has a button for each.
struct ModeCase {
    const char* scene;
    const char* list;
    const char* trigger;
    const char* prefix;
    const char* grid;  // the menu's level buttons
};

class ContentLevelsTest : public ContentScenesTest,
                          public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ContentLevelsTest, ModeListHoldsPlaceholderThenEveryLevelWithItsMenuButton) {
    const ModeCase& m = GetParam();
    auto scene = load(m.scene);
    std::vector<std::shared_ptr<Object>> roots = scene->roots();
    auto levels =
        std::find_if(roots.begin(), roots.end(), [](auto& r) { return r->name == "Levels"; });
    ASSERT_NE(levels, roots.end());
    const auto& kids = (*levels)->children();
    ASSERT_GE(kids.size(), 2u);
    EXPECT_EQ(kids[0]->name, std::string(m.prefix) + "0");
    EXPECT_TRUE(kids[0]->children().empty());
    for (std::size_t n = 1; n < kids.size(); ++n) {
        Object& level = *kids[n];
        SCOPED_TRACE(level.name);
        EXPECT_EQ(level.name, std::string(m.prefix) + std::to_string(n));
        // a chase's goal rides on the fugitive
        Object* goal = level.find("Goal") ? level.find("Goal") : level.find("Fugitive/Goal");
        ASSERT_NE(goal, nullptr);
        bool has_trigger = false;
        for (auto& c : goal->components()) has_trigger |= c->type_name() == m.trigger;
        EXPECT_TRUE(has_trigger);
        EXPECT_NE(level.find("PlayerCar/ArrowPivot"), nullptr);
        EXPECT_NE(level.find("Trail"), nullptr);
        EXPECT_NE(level.find("Road/Road0"), nullptr);
        ASSERT_NE(level.find("Coins"), nullptr);
        EXPECT_GE(level.find("Coins")->children().size(), 5u);
    }
    Object* manager = nullptr;
    for (auto& r : roots)
        if (r->name == "GameManager") manager = r.get();
    ASSERT_NE(manager, nullptr);
    auto* gm = manager->get_component<GameManager>();
    ASSERT_NE(gm, nullptr);
    const auto& list = std::string(m.list) == "Levels"          ? gm->Levels
                       : std::string(m.list) == "CountryLevels" ? gm->CountryLevels
                                                                : gm->StuntLevels;
    ASSERT_EQ(list.size(), kids.size());
    for (std::size_t n = 0; n < kids.size(); ++n) EXPECT_EQ(list[n].get(), kids[n].get());

    auto menu = load("MainMenu");
    Object* grid = nullptr;
    for (auto& r : menu->roots())
        if (r->name == "Canvas") grid = r->find(m.grid);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->children().size(), kids.size() - 1);
    for (std::size_t i = 0; i < grid->children().size(); ++i)
        EXPECT_EQ(grid->children()[i]->name,
                  std::string(m.prefix) + "Button" + std::to_string(i + 1));
}

// Most levels stand away from the origin of their list. Wherever one stands, its trail is drawn
// on its road: every point of the line lies within the road's half-width of the route its way
// points mark (the route that the arrow's goal, `drive-to` and the traffic lanes follow too), and
// that route starts at the player's car.
TEST_P(ContentLevelsTest, EveryLevelsTrailIsDrawnOnItsRoad) {
    auto scene = load(GetParam().scene);
    Object* levels = nullptr;
    for (auto& r : scene->roots())
        if (r->name == "Levels") levels = r.get();
    ASSERT_NE(levels, nullptr);
    int away = 0;
    for (const auto& kid : levels->children()) {
        Object& level = *kid;
        const Object* route = level.find("Route");
        if (!route) continue;
        SCOPED_TRACE(level.name);
        away += glm::length(level.transform().position()) > 1;
        std::vector<Vec3> way;
        for (const auto& wp : route->children()) way.push_back(wp->transform().position());
        ASSERT_GE(way.size(), 2u);
        const float half = level.find("Road/Road0")->transform().local_scale().x / 2;
        auto off_route = [&](Vec3 p) {
            float best = 1e30f;
            for (std::size_t i = 0; i + 1 < way.size(); ++i) {
                const glm::vec2 a(way[i].x, way[i].z), b(way[i + 1].x, way[i + 1].z), q(p.x, p.z);
                const glm::vec2 ab = b - a;
                const float t = std::clamp(glm::dot(q - a, ab) / std::max(glm::dot(ab, ab), 1e-6f),
                                           0.f, 1.f);
                best = std::min(best, glm::distance(q, a + ab * t));
            }
            return best;
        };
        const Object* car = level.find("PlayerCar");
        ASSERT_NE(car, nullptr);
        EXPECT_LE(off_route(car->transform().position()), half);
        const auto* line = level.find("Trail")->get_component<LineRenderer>();
        ASSERT_NE(line, nullptr);
        ASSERT_GE(line->position_count(), 2);
        int off_road = -1;  // the first point off the road
        for (int i = 0; i < line->position_count() && off_road < 0; ++i)
            if (off_route(line->world_position(i)) > half) off_road = i;
        EXPECT_EQ(off_road, -1) << "trail point " << off_road << " of "
                                << line->position_count() << " is off the road";
    }
    EXPECT_GT(away, 0);  // else this would not show a level that stands elsewhere
}

// Where a corner-anchored control sits on the 1280 x 720 screen the interface is laid out on.
struct Box {
    // The lower left and upper right corners; y grows upwards from the bottom edge of the screen.
    float x0, y0, x1, y1;
};

// Holds only when both anchors are the same point, which the caller asserts; otherwise sizeDelta
// is not the size. For example anchor (1, 0), position (-20, 100), pivot (1, 0) and size (200,
// 120) give x = 1280 - 20 - 200 = 1060 and y = 100, a box from (1060, 100) to (1260, 220).
Box box_of(const RectTransform& r) {
    const float x = r.anchorMin.x * 1280 + r.anchoredPosition.x - r.pivot.x * r.sizeDelta.x;
    const float y = r.anchorMin.y * 720 + r.anchoredPosition.y - r.pivot.y * r.sizeDelta.y;
    return {x, y, x + r.sizeDelta.x, y + r.sizeDelta.y};
}

// The comparisons are strict, so boxes that only share an edge are apart: with x ranges 0 to 100
// and 100 to 200, 100 < 100 is false.
bool overlap(const Box& a, const Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// A touch player drives with the pedals and arrows, and the gear toggle swaps the gas pedal for
// one that backs up; in either gear the controls shown together stay apart. The banner is kept
// clear by the layout, which lifts the canvas above its strip; the layout check holds that,
// and the controls' thumb sizes, at every screen size (tests/window/thumb_controls_test.cpp).
TEST_P(ContentLevelsTest, DrivingControlsHoldTheirAxesClearOfEachOther) {
    auto scene = load(GetParam().scene);
    Object* panel = nullptr;
    for (auto& root : scene->roots())
        if (root->name == "Canvas") panel = root->find("ControllerPanel");
    ASSERT_NE(panel, nullptr);
    struct Held {
        const char* path;
        const char* axis;
        float value;
    };
    for (const Held& h :
         {Held{"Drive/GasPedal", "Vertical", 1}, Held{"Reverse/GasPedal", "Vertical", -1},
          Held{"BrakePedal", "Brake", 1}, Held{"SteerLeft", "Horizontal", -1},
          Held{"SteerRight", "Horizontal", 1}}) {
        SCOPED_TRACE(h.path);
        Object* o = panel->find(h.path);
        ASSERT_NE(o, nullptr);
        ASSERT_NE(o->get_component<Button>(), nullptr);
        auto* hold = o->get_component<HoldAxis>();
        ASSERT_NE(hold, nullptr);
        EXPECT_EQ(hold->axis, h.axis);
        EXPECT_EQ(hold->value, h.value);
        Object* label = o->find("Label");
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->get_component<Text>()->text.empty());
    }
    // The toggle of the shown gear names it.
    struct Gear {
        const char* group;
        const char* toggle;
        const char* letter;
        bool shown_at_start;
    };
    const Gear gears[] = {{"Drive", "Drive/DriveToggle", "D", true},
                          {"Reverse", "Reverse/ReverseToggle", "R", false}};
    for (const Gear& g : gears) {
        SCOPED_TRACE(g.toggle);
        ASSERT_NE(panel->find(g.group), nullptr);
        EXPECT_EQ(panel->find(g.group)->active_self(), g.shown_at_start);
        Object* toggle = panel->find(g.toggle);
        ASSERT_NE(toggle, nullptr);
        ASSERT_NE(toggle->get_component<Button>(), nullptr);
        EXPECT_EQ(toggle->find("Label")->get_component<Text>()->text, g.letter);
    }
    // The controls shown in one gear: the panel's shown children, the gear's group opened up.
    auto shown_in = [&](const Gear& gear) {
        std::vector<std::pair<std::string, Box>> shown;
        auto add = [&](Object& c) {
            auto* r = c.get_component<RectTransform>();
            if (!r) return;
            ASSERT_EQ(r->anchorMin, r->anchorMax) << c.name;
            shown.emplace_back(c.path(), box_of(*r));
        };
        for (auto& c : panel->children()) {
            const bool is_gear = c->name == "Drive" || c->name == "Reverse";
            if (is_gear && c->name == gear.group)
                for (auto& in_gear : c->children()) add(*in_gear);
            else if (!is_gear && c->active_self())
                add(*c);
        }
        return shown;
    };
    for (const Gear& g : gears) {
        SCOPED_TRACE(g.group);
        const auto shown = shown_in(g);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const auto& [name, b] = shown[i];
            EXPECT_TRUE(b.x0 >= 0 && b.y0 >= 0 && b.x1 <= 1280 && b.y1 <= 720) << name;
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(overlap(b, shown[j].second)) << name << " and " << shown[j].first;
        }
    }
}

// Each case runs every TEST_P of the suite, so a new mode gets both the level list and the driving
// control checks from one entry. Its scene name becomes part of the test name, which must be
// unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(
    Modes, ContentLevelsTest,
    ::testing::Values(ModeCase{"GameplayCountryCars", "CountryLevels", "LevelWin", "CountryLevel",
                               "levelselectionCountry/levelselectionCountryGrid"},
                      ModeCase{"GamPlayPoliceCars", "Levels", "LevelWinSecond", "CareerLevel",
                               "levelselectionmenu/levelselectionmenuGrid"},
                      ModeCase{"StuntModeGameplay", "StuntLevels", "LevelWinThird", "StuntLevel",
                               "StuntMode/StuntModeGrid"}),
    [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
}  // namespace qv::game
