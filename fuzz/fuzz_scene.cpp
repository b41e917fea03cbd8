// Scene files as a content author (or a damaged download) might write them. The loader either
// builds the scene or throws qv::SceneError naming what is wrong; anything else is a fault.

#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/assets.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "tests/support/temp_folder.h"

namespace {

// A content folder with a few prefabs (fuzz/content/prefabs), so instances and overrides are
// reached, and an asset library with one of each kind that fields may name.
struct SceneFixture {
    SceneFixture() : loader(std::filesystem::path(QV_FUZZ_DIR) / "content", assets) {
        assets.add_material({"Red", {1, 0, 0, 1}, "", 0});
        assets.add_sprite({"Star", {1, 1, 1, 1}, ""});
        assets.add_clip({"Click", "", 0.2f, "click"});
        assets.add_curve("Pop", qv::AnimationCurve::ease_in_out(0, 0, 1, 1));
    }
    qv::AssetLibrary assets;
    qv::SceneLoader loader;
    qv::test_support::TempFolder dir{"qv-fuzz"};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SceneFixture fixture;
    auto file = fixture.dir.write("Fuzz.json", data, size);
    try {
        nlohmann::json doc = qv::SceneLoader::read_json(file);
        auto scene = fixture.loader.load_json(doc, file.string(), "Fuzz");
    } catch (const qv::SceneError&) {
        // The loader's answer to bad content.
    }
    return 0;
}
