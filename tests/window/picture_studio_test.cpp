#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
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

// Whether `o` and every object above it are switched on (a prefab built on its own is in no live
// scene, so the hierarchy flag is not worked out yet).
bool shown(const Object& o) {
    for (const Object* p = &o; p; p = p->parent())
        if (!p->active_self()) return false;
    return true;
}

// Whether the segment from `a` to `b` passes through the unit box `box` draws, taken in its own
// frame (a slab test), where the box spans -0.5 to 0.5 on each axis.
bool crosses(const Object& box, Vec3 a, Vec3 b) {
    const Vec3 p = box.transform().inverse_transform_point(a);
    const Vec3 q = box.transform().inverse_transform_point(b);
    float t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
        const float d = q[i] - p[i];
        if (std::abs(d) < 1e-6f) {
            if (std::abs(p[i]) > 0.5f) return false;
            continue;
        }
        float u = (-0.5f - p[i]) / d, v = (0.5f - p[i]) / d;
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

// Each sticker's tile shows the car wearing that sticker, so the three sticker tiles differ: the
// sticker is on, inside the picture camera's view, and no other part of the car (the police
// decal it replaces, the cabin) lies between the camera and the middle of its face.
TEST(PictureStudio, EveryStickerPictureShowsItsSticker) {
    AssetLibrary assets;
    assets.load(kContent / "assets.json");
    SceneLoader loader(kContent, assets);
    for (const char* sticker : {"StickerStar", "StickerFlame"}) {
        SCOPED_TRACE(sticker);
        const auto props = loader.build_prefab(std::string("pictures/items/") + sticker);
        const Object* mark = props->find(std::string("Car/") + sticker);
        ASSERT_NE(mark, nullptr);
        EXPECT_TRUE(shown(*mark));
        const Camera* camera = props->get_component_in_children<Camera>();
        ASSERT_NE(camera, nullptr);
        const Vec3 eye = camera->object().transform().position();
        const Vec3 face = mark->transform().transform_point({0, 0.5f, 0});
        const float off_axis = glm::degrees(std::acos(
            glm::dot(glm::normalize(face - eye), camera->object().transform().forward())));
        EXPECT_LT(off_axis, camera->fieldOfView / 2) << "outside the picture";
        std::vector<MeshRenderer*> meshes;
        props->get_components_in_children(meshes);
        for (const MeshRenderer* m : meshes) {
            const Object& part = m->object();
            if (&part == mark || m->mesh != "box" || !shown(part)) continue;
            EXPECT_FALSE(crosses(part, eye, face)) << part.name << " hides the sticker";
        }
    }
}

}  // namespace
}  // namespace qv::window
