#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/window/picture_studio.h"
#include "engine/render/render.h"
#include "engine/scene/assets.h"
#include "engine/scene/object.h"
#include "engine/scene/scene_loader.h"

namespace qv::window {
namespace {

const std::filesystem::path kContent = QV_SOURCE_DIR "/content";

// Whatever rectangle a picture fills, the part of it shown has the rectangle's proportions (so
// nothing is stretched), is centred, and is the picture's whole width or whole height.
TEST(PictureStudio, CoverShowsTheMiddleOfThePictureUnstretched) {
    const float picture =
        static_cast<float>(PictureStudio::kWidth) / static_cast<float>(PictureStudio::kHeight);
    for (const Vec2 size : {Vec2{300, 220}, Vec2{150, 110}, Vec2{200, 200}, Vec2{900, 100},
                            Vec2{50, 400}}) {
        Vec2 uv0, uv1;
        PictureStudio::cover(size, uv0, uv1);
        const float du = uv1.x - uv0.x, dv = uv0.y - uv1.y;  // the first row is the bottom
        ASSERT_GT(du, 0) << size.x << "x" << size.y;
        ASSERT_GT(dv, 0) << size.x << "x" << size.y;
        EXPECT_NEAR(du * picture / dv, size.x / size.y, 1e-3f) << size.x << "x" << size.y;
        EXPECT_NEAR(uv0.x + uv1.x, 1, 1e-5f);
        EXPECT_NEAR(uv0.y + uv1.y, 1, 1e-5f);
        EXPECT_NEAR(std::max(du, dv), 1, 1e-5f) << size.x << "x" << size.y;
    }
}

TEST(PictureStudio, TellsRenderedPicturesFromIcons) {
    EXPECT_TRUE(PictureStudio::names_picture("pictures/CareerMode"));
    EXPECT_FALSE(PictureStudio::names_picture("coin"));
    EXPECT_FALSE(PictureStudio::names_picture("Pictures/CareerMode"));
}

// A sprite of the real content that names a picture must name a prefab that builds on its own
// (so the window can render it) and holds the Camera it is seen through; the mode tiles use them.
TEST(PictureStudio, EveryPictureTheContentNamesBuildsWithACamera) {
    AssetLibrary assets;
    assets.load(kContent / "assets.json");
    SceneLoader loader(kContent, assets);
    const auto doc = SceneLoader::read_json(kContent / "assets.json");
    std::vector<std::string> pictures;
    for (const auto& [name, sprite] : doc.at("sprites").items()) {
        const std::string image = sprite.value("image", "");
        if (!PictureStudio::names_picture(image)) continue;
        pictures.push_back(image);
        std::shared_ptr<Object> props;
        ASSERT_NO_THROW(props = loader.build_prefab(image)) << name << " names " << image;
        EXPECT_NE(props->get_component_in_children<Camera>(), nullptr) << image;
    }
    for (const char* mode : {"pictures/CareerMode", "pictures/CountryMode", "pictures/StuntMode"})
        EXPECT_NE(std::find(pictures.begin(), pictures.end(), mode), pictures.end()) << mode;
}

}  // namespace
}  // namespace qv::window
