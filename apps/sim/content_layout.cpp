#include "apps/sim/content_layout.h"

#include <algorithm>
#include <map>
#include <utility>

#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui.h"
#include "game/ui/panel_manager.h"

namespace qv::sim {

namespace {

// The topmost objects with a RectTransform: each is a canvas the window lays out.
void find_canvases(Object& o, std::vector<Object*>& out) {
    if (o.get_component<RectTransform>()) {
        out.push_back(&o);
        return;
    }
    for (const auto& ch : o.children()) find_canvases(*ch, out);
}

struct Found {
    app::ScreenFault fault;
    std::vector<std::string> sizes;
    std::string shown;  // the panel shown for it, empty for the scene as authored
};

std::string sizes_text(const std::vector<std::string>& sizes) {
    std::string out;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        out += (i == 0 ? "" : i + 1 == sizes.size() ? " and " : ", ") + sizes[i];
    return out;
}

}  // namespace

std::vector<std::string> check_scene_layout(Scene& scene, const app::ScreenLayout& layout) {
    app::ScreenLayout check = layout;
    check.judge_closed_buttons(true);
    std::vector<Object*> canvases;
    for (const auto& root : scene.roots())
        if (root) find_canvases(*root, canvases);
    // The pages of a PanelManager as its start leaves them: the first shown, the rest hidden,
    // so that each is judged on its own, as the player sees it.
    std::vector<Object*> pages;
    std::map<const Object*, const game::PanelManager*> page_of;
    for (Object* canvas : canvases)
        canvas->walk([&](Object& o) {
            for (const auto* pm : o.get_components<game::PanelManager>())
                for (std::size_t i = 0; i < pm->panels.size(); ++i)
                    if (Object* page = pm->panels[i].get()) {
                        page_of.emplace(page, pm);
                        if (i == 0 || !page->active_self()) continue;
                        page->active_self_for_loader(false);
                        pages.push_back(page);
                    }
        });
    // The panels: hidden objects with something in them that a rule judges (a button or a
    // text; a picture alone, a lock or a mark, only ever hides faults), parents before children.
    std::vector<Object*> panels;
    for (Object* canvas : canvases)
        canvas->walk([&](Object& o) {
            if (!o.active_self() &&
                (o.get_component_in_children<Button>() || o.get_component_in_children<Text>() ||
                 o.get_component_in_children<RichText>()))
                panels.push_back(&o);
        });

    std::vector<Found> found;
    std::map<std::pair<std::string, std::string>, std::size_t> seen;  // path and rule
    auto run = [&](const std::string& shown) {
        for (const app::ScreenSize& size : app::kCheckedScreens) {
            const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
            const Vec2 window{static_cast<float>(size.width), static_cast<float>(size.height)};
            // With the bottom banner most screens show, which leaves the canvas smallest.
            const auto banner = check.bottom_banner(window);
            for (app::ScreenFault& f : check.check(canvases, {banner}, window)) {
                auto [at, fresh] = seen.emplace(std::pair{f.path, f.rule}, found.size());
                if (fresh) {
                    found.push_back({std::move(f), {name}, shown});
                    continue;
                }
                auto& sizes = found[at->second].sizes;
                if (std::find(sizes.begin(), sizes.end(), name) == sizes.end())
                    sizes.push_back(name);
            }
        }
    };
    scene.refresh_shown();
    run("");
    const Vec2 first{static_cast<float>(app::kCheckedScreens[0].width),
                     static_cast<float>(app::kCheckedScreens[0].height)};
    for (Object* panel : panels) {
        // As the player meets the panel: it and the hidden objects above it shown, the other
        // pages of their switchers and the screens it takes the place of hidden; each flag is
        // put back as authored after.
        std::vector<std::pair<Object*, bool>> authored;
        auto show = [&](Object* o, bool shown) {
            authored.emplace_back(o, o->active_self());
            o->active_self_for_loader(shown);
        };
        std::vector<Object*> above;
        for (Object* o = panel; o; o = o->parent())
            if (!o->active_self()) above.push_back(o);
        for (Object* o : above) {
            show(o, true);
            if (auto pm = page_of.find(o); pm != page_of.end())
                for (const auto& other : pm->second->panels)
                    if (Object* p = other.get(); p && p != o && p->active_self()) show(p, false);
        }
        scene.refresh_shown();
        for (Object* shade : check.shades_after(canvases, first, *panel)) show(shade, false);
        scene.refresh_shown();
        run(panel->path());
        for (auto it = authored.rbegin(); it != authored.rend(); ++it)
            it->first->active_self_for_loader(it->second);
    }
    for (Object* page : pages) page->active_self_for_loader(true);
    scene.refresh_shown();

    std::vector<std::string> out;
    for (const Found& f : found)
        out.push_back("object '" + f.fault.path + "': at " + sizes_text(f.sizes) +
                      (f.shown.empty() ? "" : " (with '" + f.shown + "' shown)") + ": " +
                      f.fault.what);
    return out;
}

}  // namespace qv::sim
