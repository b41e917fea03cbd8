#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/render/render.h"
#include "engine/scene/placement.h"
#include "engine/scene/registry.h"
#include "tests/engine/engine_test_support.h"

namespace qv {
namespace {

using json = nlohmann::json;
using engine_test::describe;

// Places "count" instances of "prefab" in a child "Row", every kind a placement can say: some
// turned, some scaled, some with their "Top" recoloured. With "objects" set it writes them as the
// JSON objects they stand for, as a generator did before it could place compactly.
class Planter : public Component {
public:
    int count = 0;
    std::string prefab;
    bool objects = false;
    static void bind(Binder<Planter>& b) {
        b.field("count", &Planter::count)
            .field("prefab", &Planter::prefab)
            .field("objects", &Planter::objects)
            .generates([](json& node, const json& fields, const GenerateContext& ctx) {
            std::vector<Placement> items;
            for (int i = 0; i < fields.value("count", 0); ++i) {
                Placement p;
                p.prefab = fields.value("prefab", "Block");
                p.name = "Piece" + std::to_string(i);
                p.position = {i * 1.5, 0.25, -0.125 * i};
                if (i % 2) p.rotation = std::array<double, 3>{0, 30.0 * i, 0};
                if (i % 3 == 0) p.scale = std::array<double, 3>{1, 1 + i * 0.5, 1};
                if (i % 4 == 1) {
                    p.recolour_child = "Top";
                    p.recolour_material = i % 8 == 1 ? "Chrome" : "Paint";
                }
                items.push_back(p);
            }
            GenerateContext as = ctx;
            if (fields.value("objects", false)) as.compact = false;
            json row = {{"name", "Row"}};
            place(row, items, as);
            node["children"].push_back(std::move(row));
        });
    }
};
QV_COMPONENT(Planter);

json planter(json fields) {
    fields["type"] = "Planter";
    return fields;
}

class PlacementTest : public ::testing::Test {
protected:
    PlacementTest() {
        content_.build_list({"Test"});
        content_.prefab("Block", {{"name", "Block"},
                                  {"scale", {2, 2, 2}},
                                  {"rotation", {0, 0, 10}},
                                  {"children",
                                   {{{"name", "Top"},
                                     {"components",
                                      {{{"type", "MeshRenderer"}, {"material", "Paint"}}}}}}}});
        rt_ = std::make_unique<Runtime>(content_.options());
        rt_->assets().add_material({"Chrome", Color{0.8f, 0.8f, 0.8f, 1}});
        rt_->assets().add_material({"Paint", Color{0.8f, 0.1f, 0.1f, 1}});
    }

    // The scene the objects make, or the error they give.
    std::string load(const json& objects) {
        try {
            SceneLoader fresh(content_.options().content_dir, rt_->assets());
            return describe(*fresh.load_json({{"objects", objects}}, "scenes/Test.json", "Test"));
        } catch (const SceneError& e) {
            return std::string("error: ") + e.what();
        }
    }

    engine_test::ContentFixture content_;
    std::unique_ptr<Runtime> rt_;
};

// Instances placed compactly build the very objects their JSON would: in a scene, in a prefab
// built from its cached expansion, and in instances whose overrides reach into the row or add to
// it, which need the row as JSON objects.
TEST_F(PlacementTest, PlacedInstancesBuildAsTheObjectsTheyStandFor) {
    content_.prefab("Farm", {{"name", "Farm"}, {"components", {planter({{"count", 9}})}}});
    content_.prefab("FarmWritten",
                    {{"name", "Farm"},
                     {"components", {planter({{"count", 9}, {"objects", true}})}}});
    auto scene = [](const char* farm) {
        return json{{{"name", "Field"}, {"components", {planter({{"count", 9}})}}},
                    {{"prefab", farm}},
                    {{"prefab", farm},
                     {"name", "Moved"},
                     {"overrides", {{"Row/Piece5", {{"position", {7, 8, 9}}}}}}},
                    {{"prefab", farm},
                     {"name", "Grown"},
                     {"overrides", {{"Row", {{"children", {{{"name", "Extra"}}}}}}}}}};
    };
    json written = scene("FarmWritten");
    written[0]["components"][0]["objects"] = true;
    const std::string compact = load(scene("Farm")), objects = load(written);
    EXPECT_EQ(compact, objects);
    EXPECT_NE(compact.find("Farm/Row/Piece8 "), std::string::npos) << compact;
    EXPECT_NE(compact.find("Moved/Row/Piece5 (7.0000 8.0000 9.0000)"), std::string::npos);
    EXPECT_NE(compact.find("Grown/Row/Piece8 "), std::string::npos);
    EXPECT_NE(compact.find("Grown/Row/Extra "), std::string::npos);
    const auto top = compact.find("Field/Row/Piece1/Top ");
    ASSERT_NE(top, std::string::npos) << compact;
    EXPECT_NE(compact.substr(top, compact.find('\n', top) - top).find("MeshRenderer:Chrome"),
              std::string::npos);
}

// A placed prefab that cannot be built is named as an instance written in the file is.
TEST_F(PlacementTest, AFaultOfAPlacedPrefabIsNamedAsForAWrittenInstance) {
    content_.prefab("Broken", {{"name", "Broken"}, {"components", {{{"type", "NoSuchType"}}}}});
    for (const char* prefab : {"Missing", "Broken"}) {
        SCOPED_TRACE(prefab);
        const std::string compact = load({{{"name", "Field"},
                                           {"components",
                                            {planter({{"count", 2}, {"prefab", prefab}})}}}}),
                          objects = load({{{"name", "Field"},
                                           {"components",
                                            {planter({{"count", 2},
                                                      {"prefab", prefab},
                                                      {"objects", true}})}}}});
        EXPECT_EQ(compact.rfind("error: ", 0), 0u) << compact;
        EXPECT_EQ(compact, objects);
    }
}

// A list read back from a scene cache is only as sound as the file: one cut anywhere inside an
// entry is an error of the load, never a read past its end.
TEST(PlacementListTest, AListCutShortIsAnErrorNotAReadPastItsEnd) {
    Placement p;
    p.prefab = "Block";
    p.name = "Piece";
    p.rotation = std::array<double, 3>{0, 90, 0};
    p.recolour_child = "Top";
    p.recolour_material = "Chrome";
    GenerateContext ctx;
    ctx.compact = true;
    json row = json::object();
    place(row, {p, p}, ctx);
    const auto& whole = row["children"].get_binary();
    ASSERT_EQ(read_placements(row["children"]).size(), 2u);
    const std::size_t one = whole.size() / 2;
    for (std::size_t cut : {std::size_t{1}, std::size_t{3}, std::size_t{9}, one - 1, one + 5,
                            whole.size() - 1}) {
        SCOPED_TRACE(cut);
        const json cut_list = json::binary(
            std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut), whole.subtype());
        EXPECT_THROW(read_placements(cut_list), SceneError);
    }
    const json first = json::binary(
        std::vector<std::uint8_t>(whole.begin(), whole.begin() + one), whole.subtype());
    EXPECT_EQ(read_placements(first).size(), 1u);
}

}  // namespace
}  // namespace qv
