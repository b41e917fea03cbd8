#include "game/menu/level_button_grid.h"

namespace qv::game {

namespace {

using json = nlohmann::json;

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

    json& kids = grid["children"];
    if (kids.is_null()) kids = json::array();
    if (!kids.is_array()) ctx.fail("", "'children' is a list");
    for (int i = 0; i < count; ++i) {
        const int col = i % g.columns, row = i / g.columns;
        json clicks = json::array();
        for (const auto& b : g.onClick) clicks.push_back(with_index(b, i));
        json rect = {{"type", "RectTransform"},
                     {"anchoredPosition", {g.first.x + g.step.x * col, g.first.y + g.step.y * row}},
                     {"sizeDelta", {g.size.x, g.size.y}}};
        json button = {{"type", "Button"}, {"interactable", i == 0}, {"onClick", clicks}};
        json number = {{"type", "Text"}, {"text", std::to_string(i + 1)}};
        json components = json::array({rect, button});
        if (!g.picture.empty())
            components.push_back({{"type", "Image"}, {"color", {1, 1, 1, 1}}, {"sprite", g.picture}});
        kids.push_back({{"prefab", "LevelButton"},
                        {"name", g.prefix + "Button" + std::to_string(i + 1)},
                        {"components", components},
                        {"overrides", {{"Number", {{"components", json::array({number})}}}}}});
    }
}

}  // namespace

int LevelButtonGrid::LevelCount(const json& scene_doc) {
    auto objects = scene_doc.find("objects");
    if (objects == scene_doc.end() || !objects->is_array()) return -1;
    for (const auto& o : *objects) {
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
