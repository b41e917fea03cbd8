#include "apps/sim/content_check.h"

#include <algorithm>
#include <exception>
#include <map>
#include <fstream>
#include <set>
#include <sstream>
#include <variant>

#include "apps/common/script.h"
#include "apps/sim/content_layout.h"
#include "engine/physics/trigger_events.h"
#include "engine/render/animator.h"
#include "engine/scene/assets.h"
#include "engine/scene/op_binding.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/ui.h"
#include "game/flow/scene_names.h"
#include "game/flow/splash_scene_manager.h"
#include "game/gameplay/game_manager.h"
#include "game/menu/level_button_grid.h"
#include "game/menu/main_menu_handler.h"
#include "platform/local/json_file.h"
#include "platform/local/local_services.h"
#include "platform/testing/manual_service_host.h"

namespace qv::sim {

namespace fs = std::filesystem;

namespace {

// A fault copied into every instance of a prefab would otherwise bury the rest of the list.
constexpr std::size_t kProblemsPerFile = 20;

class Checker {
public:
    explicit Checker(ContentReport& report) : report_(report) {}

    // Adds the faults of one file, prefixed with the file's name where the message lacks it.
    void add(const std::string& file, std::vector<std::string> faults) {
        report_.problem_count += faults.size();
        std::size_t shown = std::min(faults.size(), kProblemsPerFile);
        for (std::size_t i = 0; i < shown; ++i)
            report_.problems.push_back(faults[i].starts_with(file) ? faults[i]
                                                                   : file + ": " + faults[i]);
        if (faults.size() > shown)
            report_.problems.push_back(file + ": and " + std::to_string(faults.size() - shown) +
                                       " more problems of the same file");
    }

    // Runs one file's load with the loader collecting its faults; a fault that ends the load
    // is the last one.
    template <class Load>
    std::vector<std::string> load(SceneLoader& loader, Load&& step) {
        std::vector<std::string> faults;
        loader.collect_faults(&faults);
        try {
            step();
        } catch (const std::exception& e) {
            faults.push_back(e.what());
        }
        loader.collect_faults(nullptr);
        return faults;
    }

private:
    ContentReport& report_;
};

// A prefab built on its own has only itself to resolve references in, while an instance resolves
// them in its scene too: a car's arrow points at its level's goal ("../../Goal"), a coin at the
// HUD's label ("coinText"). Those are checked in every scene that places the prefab; on its own,
// only a reference that stays inside ("./Child") must resolve.
bool points_outside_the_prefab(const std::string& fault) {
    if (fault.find("climbs above the top of the scene") != std::string::npos) return true;
    // A pattern from the scene's roots ("Levels/*/*Car") finds nothing in a prefab built alone.
    const std::string pattern = ": pattern '";
    if (auto p = fault.rfind(pattern);
        p != std::string::npos && fault.find("' matches no object", p) != std::string::npos) {
        std::string path = fault.substr(p + pattern.size());
        return !path.starts_with("./") && !path.starts_with("../");
    }
    const std::string marker = ": reference '";
    auto at = fault.rfind(marker);
    if (at == std::string::npos || !fault.ends_with("' names no object")) return false;
    std::string path = fault.substr(at + marker.size());
    return !path.starts_with("./") && !path.starts_with("../");
}

// To the loader a menu command is only a string: one that is not a row of the menu's command
// table loads fine and makes its button do nothing, so every binding that sends one is checked
// against the table itself.
std::vector<std::string> check_menu_commands(const std::vector<std::shared_ptr<Object>>& roots) {
    using game::MainMenuHandler;
    const std::string menu = registered_type_name(typeid(MainMenuHandler));
    std::vector<std::string> faults;
    auto check = [&](const Object& where, const OpBinding& b) {
        const auto* command = std::get_if<std::string>(&b.arg);
        if (b.component_type != menu || b.op != "ButtonFunction" || !command) return;
        for (const MainMenuHandler::Command& row : MainMenuHandler::Commands())
            if (row.name == *command) return;
        faults.push_back("object '" + where.path() + "': '" + *command +
                         "' is not a row of the menu's command table (ButtonFunction)");
    };
    for (const auto& root : roots)
        root->walk([&](Object& o) {
            if (auto* button = o.get_component<Button>())
                for (const OpBinding& b : button->onClick) check(o, b);
            if (auto* trigger = o.get_component<TriggerEvents>())
                for (const OpBinding& b : trigger->onEnter) check(o, b);
            if (auto* animator = o.get_component<Animator>())
                for (const AnimationClip& clip : animator->clips)
                    for (const AnimationEvent& e : clip.events) check(o, e.call);
        });
    return faults;
}

// A scene that the content loads (a level list's scene, a component or a binding that loads one
// by name) but the build list lacks loads fine here and fails in play, at the start tap.
std::vector<std::string> check_scenes_loaded(const std::vector<std::shared_ptr<Object>>& roots,
                                             const std::set<std::string>& scene_names) {
    std::set<std::string> named;
    std::vector<std::string> faults;
    auto need = [&](const Object& where, std::string_view scene, const std::string& by) {
        if (scene_names.count(std::string(scene)) || !named.emplace(scene).second) return;
        faults.push_back("object '" + where.path() + "': " + by + " loads scene '" +
                         std::string(scene) + "', which is not in the build list");
    };
    const auto loads = game::SceneLoads();
    auto check_binding = [&](const Object& where, const OpBinding& b) {
        for (const game::SceneLoad& l : loads)
            if (!l.op.empty() && b.component_type == l.component && b.op == l.op)
                need(where, l.scene, b.component_type + "." + b.op);
    };
    for (const auto& root : roots)
        root->walk([&](Object& o) {
            for (auto* grid : o.get_components<game::LevelButtonGrid>())
                need(o, grid->scene, "LevelButtonGrid.scene");
            for (const auto& c : o.components())
                for (const game::SceneLoad& l : loads)
                    if (l.op.empty() && c->type_name() == l.component)
                        need(o, l.scene, c->type_name());
            if (auto* button = o.get_component<Button>())
                for (const OpBinding& b : button->onClick) check_binding(o, b);
        });
    return faults;
}

// A level list is read by position: the level number is the place in it, and place 0 is the
// placeholder no level number reaches. Two levels of one name, or a level put at place 0, load
// fine and go wrong only in play (the wrong level shown, the first level never played).
std::vector<std::string> check_level_lists(const std::vector<std::shared_ptr<Object>>& roots) {
    std::vector<std::string> faults;
    for (const auto& root : roots)
        root->walk([&](Object& o) {
            for (auto* gm : o.get_components<game::GameManager>())
                for (auto [field, list] : {std::pair{"Levels", &gm->Levels},
                                           {"CountryLevels", &gm->CountryLevels},
                                           {"StuntLevels", &gm->StuntLevels}}) {
                    const std::string where = "object '" + o.path() +
                                              "': component 'GameManager': field '" + field +
                                              "': ";
                    std::map<std::string, std::size_t> seen;
                    for (std::size_t i = 0; i < list->size(); ++i) {
                        const Object* level = (*list)[i].get();
                        if (!level) continue;
                        if (i == 0 && (!level->components().empty() || !level->children().empty()))
                            faults.push_back(where + "place 0 is the placeholder no level number "
                                                     "reaches, but '" + level->name +
                                             "' there is a level");
                        auto [first, fresh] = seen.emplace(level->name, i);
                        if (!fresh)
                            faults.push_back(where + "levels " + std::to_string(first->second) +
                                             " and " + std::to_string(i) + " are both named '" +
                                             level->name + "'");
                    }
                }
        });
    return faults;
}

// The splash goes on to the menu by build index, so a scene taken out before it in the build list
// sends the player somewhere else (without the consent scene, into the career mode).
std::vector<std::string> check_build_indices(const std::vector<std::shared_ptr<Object>>& roots,
                                             const std::vector<std::string>& build_list) {
    std::vector<std::string> faults;
    for (const auto& root : roots)
        root->walk([&](Object& o) {
            for (auto* splash : o.get_components<game::SplashSceneManager>()) {
                const int index = splash->SceneIndex;
                const bool inside = index >= 0 && index < static_cast<int>(build_list.size());
                if (inside && build_list[static_cast<std::size_t>(index)] == game::kMainMenuScene)
                    continue;
                faults.push_back("object '" + o.path() +
                                 "': component 'SplashSceneManager': field 'SceneIndex': build "
                                 "index " + std::to_string(index) + " is " +
                                 (inside ? "'" + build_list[static_cast<std::size_t>(index)] + "'"
                                         : std::string("past the build list")) +
                                 ", not the menu '" + std::string(game::kMainMenuScene) + "'");
            }
        });
    return faults;
}

// The runtime's own reading, so that the check refuses exactly the names the game would.
std::vector<std::string> read_build_list(const fs::path& content_dir, Checker& checker) {
    std::vector<std::string> names;
    try {
        names = Runtime::read_build_list(content_dir);
        if (names.empty())
            throw SceneError((content_dir / "build.json").string() +
                             ": the build list names no scene");
    } catch (const std::exception& e) {
        checker.add((content_dir / "build.json").string(), {e.what()});
    }
    return names;
}

// Every clip that names a sound file must find it: the window would otherwise play silence.
void check_assets(const fs::path& content_dir, AssetLibrary& assets, Checker& checker) {
    fs::path file = content_dir / "assets.json";
    if (!fs::exists(file)) return;
    std::vector<std::string> faults;
    try {
        assets.load(file, &faults);
    } catch (const std::exception& e) {
        checker.add(file.string(), {e.what()});
        return;
    }
    for (const std::string& name : assets.clip_names()) {
        AudioClipRef clip = assets.clip(name);
        if (!clip->file.empty() && !fs::exists(content_dir / clip->file))
            faults.push_back("clip '" + name + "': no sound file '" + clip->file + "'");
    }
    checker.add(file.string(), std::move(faults));
}

// The settings as the game reads them at start: every line the services would log about them
// (a bad value, an unknown key, a null) is a problem here, where the game only logs it and plays
// on with the default. Returns the screen the layout is checked on, as the settings give it
// (their defaults where they cannot be read).
app::ScreenLayout check_settings(const fs::path& content_dir, Checker& checker) {
    const fs::path file = content_dir / "settings.json";
    if (!fs::exists(file)) return app::ScreenLayout::from_settings(nlohmann::json::object());
    std::string err;
    auto doc = platform::read_json_file(file, err);
    if (!doc || !doc->is_object()) {
        checker.add(file.string(), {doc ? "settings are a JSON object" : err});
        return app::ScreenLayout::from_settings(nlohmann::json::object());
    }
    platform::testing::ManualServiceHost host;  // its own empty data folder, removed after
    platform::LocalServices services(host, *doc, nlohmann::json::object(), file.string());
    checker.add(file.string(), host.error_lines());
    return app::ScreenLayout::from_settings(*doc);
}

// The one place that knows the play-script parser: each fault it raises is kept and the parse
// goes on after the faulty line, so that every faulty line of a script is named.
std::vector<std::string> parse_play_script(const fs::path& file,
                                           const std::set<std::string>& scene_names) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {file.string() + ": cannot read the script"};
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    std::vector<std::pair<int, std::string>> faults;  // by line
    auto add = [&](int line, const std::string& message) {
        faults.emplace_back(line, file.string() + ":" + std::to_string(line) + ": " + message);
    };
    using app::Script;
    using app::ScriptError;
    auto check_lines = [&](const Script& script, int lines_before) {
        try {
            script.check_for(app::ScriptApp::Simulator, std::nullopt);
        } catch (const ScriptError& e) {
            add(lines_before + e.line(), e.message());
        }
        for (const app::ScriptLine& line : script.lines())
            if (line.verb == "expect scene" && !scene_names.count(line.arg(0)))
                add(lines_before + line.number,
                    "scene '" + line.arg(0) + "' is not in the build list");
    };
    // Where the line after `count` lines from `from` begins, or npos past the end.
    auto skip_lines = [&](std::size_t from, int count) {
        for (int i = 0; i < count && from != std::string::npos; ++i) {
            from = text.find('\n', from);
            if (from != std::string::npos) ++from;
        }
        return from;
    };
    std::size_t from = 0;  // where the unparsed rest begins
    int lines_before = 0;  // lines of the script before it
    while (from != std::string::npos) {
        std::string_view rest = std::string_view(text).substr(from);
        try {
            check_lines(Script::parse(rest, file.string()), lines_before);
            break;
        } catch (const ScriptError& e) {
            if (e.line() <= 0) {
                faults.emplace_back(0, file.string() + ": " + e.message());
                break;
            }
            add(lines_before + e.line(), e.message());
            // The lines before the faulty one parse on their own; their expectations still count.
            std::size_t faulty = skip_lines(from, e.line() - 1);
            try {
                check_lines(Script::parse(rest.substr(0, faulty - from), file.string()),
                            lines_before);
            } catch (const ScriptError&) {
            }
            from = skip_lines(faulty, 1);
            lines_before += e.line();
        }
    }
    std::stable_sort(faults.begin(), faults.end(),
                     [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& [line, message] : faults) out.push_back(std::move(message));
    return out;
}

// In subfolders too: prefabs may be grouped in folders ("levels/CareerLevel1").
std::vector<fs::path> files_in(const fs::path& dir, const std::string& extension) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == extension)
            out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

ContentReport check_content(const fs::path& content_dir) {
    ContentReport report;
    Checker checker(report);
    if (!fs::is_directory(content_dir)) {
        report.problems.push_back(content_dir.string() + ": no such content folder");
        report.problem_count = 1;
        return report;
    }
    const app::ScreenLayout screen = check_settings(content_dir, checker);
    AssetLibrary assets;
    check_assets(content_dir, assets, checker);
    SceneLoader loader(content_dir, assets);

    std::vector<std::string> build_list = read_build_list(content_dir, checker);
    std::set<std::string> scene_names(build_list.begin(), build_list.end());
    for (const std::string& name : build_list) {
        fs::path file = content_dir / "scenes" / (name + ".json");
        std::unique_ptr<Scene> scene;
        auto faults = checker.load(loader, [&] { scene = loader.load_file(file, name); });
        if (scene) {
            for (std::string& fault : check_menu_commands(scene->roots()))
                faults.push_back(std::move(fault));
            for (std::string& fault : check_scenes_loaded(scene->roots(), scene_names))
                faults.push_back(std::move(fault));
            for (std::string& fault : check_level_lists(scene->roots()))
                faults.push_back(std::move(fault));
            for (std::string& fault : check_build_indices(scene->roots(), build_list))
                faults.push_back(std::move(fault));
            // A layout fault of a scene that did not load whole would only follow from the
            // fault already named.
            if (faults.empty())
                for (std::string& fault : check_scene_layout(*scene, screen))
                    faults.push_back(std::move(fault));
        }
        checker.add(file.string(), std::move(faults));
        ++report.scenes;
    }
    const fs::path prefabs = content_dir / "prefabs";
    for (const fs::path& file : files_in(prefabs, ".json")) {
        // Named as a scene names it: its path in prefabs/, "/" between folders, no extension.
        const std::string name =
            fs::relative(file, prefabs).replace_extension().generic_string();
        std::shared_ptr<Object> prefab;
        auto faults = checker.load(loader, [&] { prefab = loader.build_prefab(name); });
        std::erase_if(faults, points_outside_the_prefab);
        if (prefab)
            for (std::string& fault : check_menu_commands({prefab}))
                faults.push_back(std::move(fault));
        checker.add(file.string(), std::move(faults));
        ++report.prefabs;
    }
    for (const fs::path& file : files_in(content_dir / "play", ".qvs")) {
        checker.add(file.string(), parse_play_script(file, scene_names));
        ++report.scripts;
    }
    return report;
}

}  // namespace qv::sim
