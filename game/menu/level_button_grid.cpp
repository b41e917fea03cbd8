/*
 * Turns one grid description in the scene data into a row of prefab instances per level, working
 * on JSON rather than on live objects. `bind` registers the fields and hands `generate_buttons` to
 * the binder as the generator. That function decodes the fields into a local LevelButtonGrid, asks
 * `LevelCount` how many levels the named scene's file lists, and appends one instance per level to
 * the grid's "children". `with_index` fills the level's number into each button's own copy of the
 * tap bindings.
 */
#include "game/menu/level_button_grid.h"

#include "game/progress/keys.h"

namespace qv::game {

namespace {

using json = nlohmann::json;

// Works on a copy, so the bindings in `onClick` keep their placeholders for the next button. The
// whole argument must equal the placeholder, and it becomes a number, not text: for index 3,
// "$index" gives 3 and "$level" gives 4. Any other binding comes back unchanged.
json with_index(const json& binding, int index) {
    json out = binding;
    if (auto arg = out.find("arg"); arg != out.end() && arg->is_string()) {
        if (*arg == "$index")
            *arg = index;
        else if (*arg == "$level")
            *arg = index + 1;
    }
    return out;
}

// Reads the fields by the same names that `bind` registers, so a field added there needs its line
// here too, or the buttons are built with its default. Fields left out keep the defaults of the
// class.
void generate_buttons(json& grid, const json& fields, const GenerateContext& ctx) {
    LevelButtonGrid g;
    LoadContext reading;
    reading.file = ctx.where;
    for (auto& [k, v] : fields.items()) {
        reading.field = k;
        if (k == "scene") FieldCodec<std::string>::read(v, reading, g.scene);
        if (k == "prefix") FieldCodec<std::string>::read(v, reading, g.prefix);
        if (k == "columns") FieldCodec<int>::read(v, reading, g.columns);
        if (k == "first") FieldCodec<Vec2>::read(v, reading, g.first);
        if (k == "step") FieldCodec<Vec2>::read(v, reading, g.step);
        if (k == "size") FieldCodec<Vec2>::read(v, reading, g.size);
        if (k == "picture") FieldCodec<std::string>::read(v, reading, g.picture);
        if (k == "onClick") g.onClick = v;
    }
    if (g.scene.empty()) ctx.fail("scene", "names the level scene whose levels get buttons");
    if (g.columns < 1) ctx.fail("columns", "at least one column");
    if (!g.onClick.is_array()) ctx.fail("onClick", "expected a list of bindings");
    const int count = LevelButtonGrid::LevelCount(ctx.read_content("scenes/" + g.scene + ".json"));
    if (count < 0) ctx.fail("scene", "scene '" + g.scene + "' has no root \"Levels\"");

    // Each tile shows the best stars of its level, kept under the key of its mode and number.
    int mode = 0;
    // Stays 0 when no mode uses this scene, and the tiles then get no star row.
    for (const ModeInfo& m : kModes)
        if (m.scene == g.scene) mode = m.number;

    // Children already written under the grid stay, and the buttons follow them.
    json& kids = grid["children"];
    if (kids.is_null()) kids = json::array();
    if (!kids.is_array()) ctx.fail("", "'children' is a list");
    // Each piece is built in place and moved on: written as nested lists, every value was copied
    // again at each level, and a menu writes a button for each of its levels.
    for (int i = 0; i < count; ++i) {
        // With 4 columns, button 5 falls in column 1 of row 1, so the default step puts it at
        // `first` + (180, -150).
        const int col = i % g.columns, row = i / g.columns;
        json clicks = json::array();
        for (const auto& b : g.onClick) clicks.push_back(with_index(b, i));
        json rect(json::value_t::object);
        rect["type"] = "RectTransform";
        rect["anchoredPosition"] = {g.first.x + g.step.x * col, g.first.y + g.step.y * row};
        rect["sizeDelta"] = {g.size.x, g.size.y};
        json button(json::value_t::object);
        button["type"] = "Button";
        button["interactable"] = i == 0;
        button["onClick"] = std::move(clicks);
        json components = json::array();
        components.push_back(std::move(rect));
        components.push_back(std::move(button));
        if (!g.picture.empty())
            components.push_back({{"type", "Image"}, {"color", {1, 1, 1, 1}}, {"sprite", g.picture}});
        json number(json::value_t::object);
        number["type"] = "Text";
        number["text"] = std::to_string(i + 1);
        json number_components = json::array();
        number_components.push_back(std::move(number));
        json number_keys(json::value_t::object);
        number_keys["components"] = std::move(number_components);
        json overrides(json::value_t::object);
        overrides["Number"] = std::move(number_keys);
        // The key takes the level's number from 1, as the label does, while `i` counts from 0.
        if (mode > 0)
            overrides["Stars"] = {{"components",
                                   json::array({{{"type", "StarRow"},
                                                 {"key", level_stars_key(mode, i + 1)}}})}};
        json instance(json::value_t::object);
        instance["prefab"] = "LevelButton";
        instance["name"] = g.prefix + "Button" + std::to_string(i + 1);
        instance["components"] = std::move(components);
        instance["overrides"] = std::move(overrides);
        kids.push_back(std::move(instance));
    }
}

}  // namespace

// The first root object named "Levels" decides; deeper ones are not searched. Eleven children mean
// ten levels. A missing or empty child list returns 0 early, since subtracting the placeholder
// from an empty list would give the -1 that means no "Levels" at all.
int LevelButtonGrid::LevelCount(const json& scene_doc) {
    auto objects = scene_doc.find("objects");
    if (objects == scene_doc.end() || !objects->is_array()) return -1;
    for (const auto& o : *objects) {
        // The type test comes first because `value` throws on anything but an object.
        if (!o.is_object() || o.value("name", "") != "Levels") continue;
        auto kids = o.find("children");
        if (kids == o.end() || !kids->is_array() || kids->empty()) return 0;
        return static_cast<int>(kids->size()) - 1;  // position 0 is the placeholder
    }
    return -1;
}

void LevelButtonGrid::bind(Binder<LevelButtonGrid>& b) {
    b.field("scene", &LevelButtonGrid::scene)
        .field("prefix", &LevelButtonGrid::prefix)
        .field("columns", &LevelButtonGrid::columns)
        .field("first", &LevelButtonGrid::first)
        .field("step", &LevelButtonGrid::step)
        .field("size", &LevelButtonGrid::size)
        .field("picture", &LevelButtonGrid::picture)
        .field("onClick", &LevelButtonGrid::onClick)
        .generates(generate_buttons);
}
QV_COMPONENT(LevelButtonGrid);

}  // namespace qv::game
