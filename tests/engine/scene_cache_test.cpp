#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/placement.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_cache.h"
#include "tests/engine/engine_test_support.h"

namespace qv {
namespace {

using json = nlohmann::json;
using engine_test::describe;

// Lays a row of the prefab that its file "rows/NAME.json" names ({"prefab", "count"}), placed
// compactly: a generator that reads content and places prefabs, as a level's road does.
class RowFromFile : public Component {
public:
    std::string file;
    static void bind(Binder<RowFromFile>& b) {
        b.field("file", &RowFromFile::file)
            .generates([](json& node, const json& fields, const GenerateContext& ctx) {
                const json row = ctx.read_content("rows/" + fields.value("file", "") + ".json");
                std::vector<Placement> items;
                for (int i = 0; i < row.value("count", 0); ++i) {
                    Placement p;
                    p.prefab = row.value("prefab", "Post");
                    p.name = "Post" + std::to_string(i);
                    p.position = {i * 2.0, 0, 0.5 * i};
                    if (i % 2) p.rotation = std::array<double, 3>{0, 15.0 * i, 0};
                    if (i % 3 == 1) {
                        p.recolour_child = "Cap";
                        p.recolour_material = "Chrome";
                    }
                    items.push_back(p);
                }
                json group = {{"name", "Row"}};
                place(group, items, ctx);
                node["children"].push_back(std::move(group));
            });
    }
};
QV_COMPONENT(RowFromFile);

// A scene of every kind of source a cache draws on: the scene file, a prefab placed by the scene
// (Yard), a prefab that one places (Shed), a prefab a generator places (Post) and a file the
// generator reads (rows/Fence.json).
class SceneCacheTest : public ::testing::Test {
protected:
    SceneCacheTest() {
        write_content();
        rt_ = std::make_unique<Runtime>(content_.options());
        rt_->assets().add_material({"Chrome", Color{0.8f, 0.8f, 0.8f, 1}});
        rt_->assets().add_material({"Paint", Color{0.8f, 0.1f, 0.1f, 1}});
    }

    // Every file of the content as it first is.
    void write_content() {
        content_.build_list({"Farm"});
        content_.prefab("Post", {{"name", "Post"},
                                 {"children",
                                  {{{"name", "Cap"},
                                    {"components",
                                     {{{"type", "MeshRenderer"}, {"material", "Paint"}}}}}}}});
        content_.prefab("Shed", {{"name", "Shed"},
                                 {"tag", "Building"},
                                 {"components", {{{"type", "MeshRenderer"}, {"material", "Paint"}}}}});
        content_.prefab("Yard", {{"name", "Yard"},
                                 {"components", {{{"type", "RowFromFile"}, {"file", "Fence"}}}},
                                 {"children", {{{"prefab", "Shed"}, {"position", {1, 2, 3}}}}}});
        content_.content_.write_json("rows/Fence.json", {{"prefab", "Post"}, {"count", 7}});
        content_.scene("Farm", {{{"prefab", "Yard"}, {"name", "North"}},
                                {{"prefab", "Yard"}, {"name", "South"}, {"active", false}},
                                {{"name", "Gate"}, {"position", {0, 0, 9}}}});
    }

    std::filesystem::path scene_file() const {
        return content_.content_.path() / "scenes" / "Farm.json";
    }
    std::filesystem::path cache_dir() const { return content_.data_.path() / "scene-cache"; }
    // The scene as a fresh loader builds it, with the cache or without, and how it came by it.
    std::string load(bool cached, std::string* use = nullptr) const {
        SceneLoader fresh(content_.content_.path(), rt_->assets());
        if (cached) fresh.use_cache(cache_dir());
        const std::string scene = describe(*fresh.load_file(scene_file(), "Farm"));
        if (use) *use = fresh.last_cache_use();
        return scene;
    }
    std::filesystem::path the_cache_file() const {
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(cache_dir()))
            files.push_back(e.path());
        if (files.size() != 1) throw std::runtime_error("expected one cache file");
        return files.front();
    }
    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void write(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    engine_test::ContentFixture content_;
    std::unique_ptr<Runtime> rt_;
};

TEST_F(SceneCacheTest, TheSceneBuiltFromItsCacheIsTheSceneBuiltWithout) {
    ASSERT_TRUE(build_identity()) << "this platform keeps no scene cache";
    const std::string plain = load(false);
    std::string use;
    EXPECT_EQ(load(true, &use), plain);
    EXPECT_EQ(use, "built");
    EXPECT_EQ(load(true, &use), plain);
    EXPECT_EQ(use, "cache");
    EXPECT_NE(plain.find("South/Row/Post4/Cap "), std::string::npos) << plain;
    EXPECT_NE(plain.find("North/Shed (1.0000 2.0000 3.0000)"), std::string::npos) << plain;

    // A loader reads the cache for a scene's first load only; its reloads take what it holds.
    SceneLoader loader(content_.content_.path(), rt_->assets());
    loader.use_cache(cache_dir());
    EXPECT_EQ(describe(*loader.load_file(scene_file(), "Farm")), plain);
    EXPECT_EQ(loader.last_cache_use(), "cache");
    EXPECT_EQ(describe(*loader.load_file(scene_file(), "Farm")), plain);
    EXPECT_EQ(loader.last_cache_use(), "loaded");
}

// A change to any file the expansions came from is seen, the scene built from the changed
// content, and the cache written afresh for the next run.
TEST_F(SceneCacheTest, AChangeToAnyFileItCameFromIsBuiltAfresh) {
    struct Change {
        const char* what;
        std::function<void(engine_test::ContentFixture&)> make;
        const char* shows;  // a line the changed scene holds
    };
    const std::vector<Change> changes = {
        {"the scene", [](auto& c) {
             c.scene("Farm", {{{"prefab", "Yard"}, {"name", "North"}},
                              {{"name", "Gate"}, {"position", {0, 0, 8}}}});
         }, "Gate (0.0000 0.0000 8.0000)"},
        {"a prefab the scene places", [](auto& c) {
             c.prefab("Yard", {{"name", "Yard"},
                               {"components", {{{"type", "RowFromFile"}, {"file", "Fence"}}}},
                               {"children", {{{"prefab", "Shed"}, {"position", {4, 5, 6}}}}}});
         }, "North/Shed (4.0000 5.0000 6.0000)"},
        {"a prefab a prefab places", [](auto& c) {
             c.prefab("Shed", {{"name", "Shed"}, {"tag", "Barn"}});
         }, "(1.0000 1.0000 1.0000) tag Barn"},
        {"a prefab a generator places", [](auto& c) {
             c.prefab("Post", {{"name", "Post"},
                               {"scale", {1, 3, 1}},
                               {"children",
                                {{{"name", "Cap"},
                                  {"components",
                                   {{{"type", "MeshRenderer"}, {"material", "Paint"}}}}}}}});
         }, "(1.0000 3.0000 1.0000)"},
        {"a file a generator reads", [](auto& c) {
             c.content_.write_json("rows/Fence.json", {{"prefab", "Post"}, {"count", 9}});
         }, "North/Row/Post8 "},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        std::filesystem::remove_all(cache_dir());
        write_content();
        std::string use;
        const std::string before = load(true, &use);
        ASSERT_EQ(use, "built");
        change.make(content_);
        const std::string after = load(true, &use);
        EXPECT_EQ(use, "built");
        EXPECT_NE(after, before);
        EXPECT_EQ(after, load(false));
        EXPECT_NE(after.find(change.shows), std::string::npos) << after;
        EXPECT_EQ(load(true, &use), after);
        EXPECT_EQ(use, "cache");
    }
}

// As the window's hot reload does it: the prefab edited, the loader told to forget.
TEST_F(SceneCacheTest, AForgettingLoaderReadsTheEditedPrefabRatherThanTheCache) {
    SceneLoader loader(content_.content_.path(), rt_->assets());
    loader.use_cache(cache_dir());
    loader.load_file(scene_file(), "Farm");
    content_.prefab("Shed", {{"name", "Shed"}, {"tag", "Edited"}});
    loader.forget_prefabs();
    const std::string edited = describe(*loader.load_file(scene_file(), "Farm"));
    EXPECT_EQ(loader.last_cache_use(), "built");
    EXPECT_NE(edited.find("tag Edited"), std::string::npos) << edited;
    EXPECT_EQ(edited, load(false));
}

// A cache cut short, damaged or made by another build is passed over: the load builds the scene
// the full way, as it would with no cache, and writes a sound cache in its place.
TEST_F(SceneCacheTest, ABrokenCacheIsPassedOverAndWrittenAfresh) {
    const std::string plain = load(false);
    load(true);
    const std::filesystem::path file = the_cache_file();
    const std::string sound = read(file);
    ASSERT_GT(sound.size(), 64u);
    constexpr std::size_t kHeader = 32;
    auto u64 = [](const std::string& b, std::size_t at) {
        std::uint64_t v;
        std::memcpy(&v, b.data() + at, 8);
        return v;
    };
    auto set_u64 = [](std::string& b, std::size_t at, std::uint64_t v) {
        std::memcpy(b.data() + at, &v, 8);
    };
    // A payload changed with its size and hash made to agree, so that the reading itself must
    // find the fault.
    auto resealed = [&](std::string b) {
        set_u64(b, 16, b.size() - kHeader);
        set_u64(b, 24, content_hash(std::string_view(b).substr(kHeader)));
        return b;
    };
    const std::size_t first_part = kHeader + 8 + 8;  // after the count and the first size
    struct Damage {
        const char* what;
        std::function<std::string()> bytes;
    };
    const std::vector<Damage> damages = {
        {"empty", [] { return std::string(); }},
        {"the header only", [&] { return sound.substr(0, kHeader); }},
        {"cut in half", [&] { return sound.substr(0, sound.size() / 2); }},
        {"its last byte gone", [&] { return sound.substr(0, sound.size() - 1); }},
        {"a byte more", [&] { return sound + '\0'; }},
        {"another file's magic", [&] { return "QVSCENE0" + sound.substr(8); }},
        {"another build", [&] {
             std::string b = sound;
             set_u64(b, 8, u64(b, 8) ^ 1);
             return b;
         }},
        {"a byte of the payload flipped", [&] {
             std::string b = sound;
             b[sound.size() / 2] ^= 0x20;
             return b;
         }},
        {"a size past the end", [&] {
             std::string b = sound;
             set_u64(b, 16, ~0ull);
             return b;
         }},
        {"as many bytes of noise", [&] {
             std::string b(sound.size(), '\0');
             for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 131 + 7);
             return b;
         }},
        {"its parts' count lying, resealed", [&] {
             std::string b = sound;
             set_u64(b, kHeader, u64(b, kHeader) + 1);
             return resealed(b);
         }},
        {"a part's size lying, resealed", [&] {
             std::string b = sound;
             set_u64(b, kHeader + 8, u64(b, kHeader + 8) - 3);
             return resealed(b);
         }},
        {"CBOR cut short inside a part, resealed", [&] {
             std::string b = sound;
             // The first part's last bytes made a map key's head that asks for more than is left.
             b[first_part + u64(b, kHeader + 8) - 1] = static_cast<char>(0x7b);
             return resealed(b);
         }},
        {"every part's bytes noise, resealed", [&] {
             std::string b = sound;
             for (std::size_t i = first_part; i < b.size(); ++i)
                 b[i] = static_cast<char>(b[i] * 7 + 1);
             return resealed(b);
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        write(file, damage.bytes());
        std::string use;
        EXPECT_EQ(load(true, &use), plain);
        EXPECT_EQ(use, "built");
        EXPECT_EQ(read(file), sound);
        EXPECT_EQ(load(true, &use), plain);
        EXPECT_EQ(use, "cache");
    }
}

// A check names every fault of the content, which only the full way finds.
TEST_F(SceneCacheTest, AContentCheckNeitherReadsNorWritesTheCache) {
    std::vector<std::string> faults;
    SceneLoader check(content_.content_.path(), rt_->assets());
    check.use_cache(cache_dir());
    check.collect_faults(&faults);
    check.load_file(scene_file(), "Farm");
    EXPECT_TRUE(faults.empty());
    EXPECT_EQ(check.last_cache_use(), "loaded");
    EXPECT_FALSE(std::filesystem::exists(cache_dir()));
}

}  // namespace
}  // namespace qv
