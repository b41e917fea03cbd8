#include "apps/window/ui_layout.h"

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"
#include "engine/scene/runtime_options.h"

namespace qv::window {
namespace {

void expect_rect(const UiRect& r, Vec2 min, Vec2 max, const std::string& what) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3) << what;
    EXPECT_NEAR(r.min.y, min.y, 1e-3) << what;
    EXPECT_NEAR(r.max.x, max.x, 1e-3) << what;
    EXPECT_NEAR(r.max.y, max.y, 1e-3) << what;
}

TEST(UiLayout, PlacesByAnchorsPivotOffsetAndSize) {
    const UiRect parent{{0, 0}, {1280, 720}};
    struct Case {
        const char* what;
        Vec2 amin, amax, pivot, pos, size;
        Vec2 min, max;
    };
    const Case cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {590, 335},
         {690, 385}},
        {"top right corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {-20, -100},
         {110, 110},
         {1150, 510},
         {1260, 620}},
        {"stretched, inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-8, -8}, {4, 4}, {1276, 716}},
        {"bar along the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80}, {0, 640}, {1280, 720}},
        {"left middle", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {24, 0}, {300, 60}, {24, 330}, {324, 390}},
    };
    for (const auto& c : cases) {
        RectTransform rt;
        rt.anchorMin = c.amin;
        rt.anchorMax = c.amax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.pos;
        rt.sizeDelta = c.size;
        expect_rect(UiLayout::place(parent, rt), c.min, c.max, c.what);
    }
}

TEST(UiLayout, ScalesTheReferenceResolutionToFitTheWindow) {
    const UiLayout layout;
    EXPECT_FLOAT_EQ(layout.canvas_scale({1280, 720}), 1);
    EXPECT_FLOAT_EQ(layout.canvas_scale({2560, 1440}), 2);
    EXPECT_FLOAT_EQ(layout.canvas_scale({800, 600}), 0.625f);  // width decides
    EXPECT_FLOAT_EQ(layout.canvas_scale({1920, 720}), 1);      // height decides
}

class UiLayoutScene : public ::testing::Test {
protected:
    UiLayoutScene()
        : dir_(std::filesystem::temp_directory_path() / "qv_ui_layout_test"),
          rt_({.content_dir = dir_, .data_dir = dir_}) {}
    ~UiLayoutScene() override { std::filesystem::remove_all(dir_); }

    static RectTransform& rect(Object& o, Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 pos, Vec2 size) {
        auto& r = o.add_component<RectTransform>();
        r.anchorMin = amin;
        r.anchorMax = amax;
        r.pivot = pivot;
        r.anchoredPosition = pos;
        r.sizeDelta = size;
        return r;
    }

    std::filesystem::path dir_;
    Runtime rt_;
};

TEST_F(UiLayoutScene, CanvasCoversTheWindowAndChildrenFollowAnchorsAndScale) {
    auto scene = std::make_unique<Scene>("Test");
    Object& canvas = scene->create_object("Canvas");
    rect(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    Object& button = scene->create_object("PauseButton", &canvas);
    rect(button, {1, 1}, {1, 1}, {1, 1}, {-20, -100}, {110, 110});
    Object& panel = scene->create_object("Panel", &canvas);
    rect(panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
    panel.transform().set_local_scale({0.5f, 0.5f, 1});
    Object& inner = scene->create_object("Inner", &panel);
    rect(inner, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Object& hidden = scene->create_object("Hidden", &canvas);
    rect(hidden, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    hidden.active_self_for_loader(false);
    rt_.enter_scene(std::move(scene));

    const UiLayout layout;
    // 800 x 600: 0.625 window pixels per reference pixel; the canvas is 1280 x 960 units.
    const auto elements = layout.layout(rt_.roots(), {800, 600});
    ASSERT_EQ(elements.size(), 4u);  // the hidden one is not laid out
    EXPECT_EQ(elements[0].object->name, "Canvas");
    expect_rect(elements[0].rect, {0, 0}, {800, 600}, "canvas");
    expect_rect(elements[1].rect, {718.75f, 468.75f}, {787.5f, 537.5f}, "button");
    // The panel shrinks to half about its pivot, and what is inside it with it.
    expect_rect(elements[2].rect, {337.5f, 268.75f}, {462.5f, 331.25f}, "panel");
    expect_rect(elements[3].rect, {337.5f, 268.75f}, {462.5f, 331.25f}, "inner");
    EXPECT_FLOAT_EQ(elements[3].scale, 0.3125f);
}

}  // namespace
}  // namespace qv::window
