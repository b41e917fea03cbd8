#include "apps/window/ui_layout.h"

#include "apps/common/screen_layout.h"

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/scene/runtime_options.h"
#include "engine/ui/ui.h"
#include "tests/support/temp_folder.h"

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
    UiLayoutScene() : rt_({.content_dir = dir_.path(), .data_dir = dir_.path()}) {}

    static RectTransform& rect(Object& o, Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 pos, Vec2 size) {
        auto& r = o.add_component<RectTransform>();
        r.anchorMin = amin;
        r.anchorMax = amax;
        r.pivot = pivot;
        r.anchoredPosition = pos;
        r.sizeDelta = size;
        return r;
    }

    test_support::TempFolder dir_{"qv-ui-layout"};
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

// A view in a corner is a region to keep clear, not a strip: the canvas keeps the size the
// banner leaves it, so the whole interface does not shrink whenever the rectangle shows.
TEST(ScreenLayout, TheRectangleLeavesTheCanvasItsSizeAndTheBannerTakesItsStrip) {
    const Vec2 window{1280, 720};
    const UiRect banner{{0, 0}, {1280, 85}}, rectangle{{755, 283}, {1280, 720}};
    const auto in = app::ScreenLayout::insets_around(
        {{platform::AdSlot::Banner, banner}, {platform::AdSlot::Rectangle, rectangle}}, window);
    EXPECT_FLOAT_EQ(in.bottom, 85);
    EXPECT_FLOAT_EQ(in.left + in.right + in.top, 0);
    ASSERT_EQ(in.keep_clear.size(), 1u);
    EXPECT_EQ(in.keep_clear[0], rectangle);
    UiLayout layout;
    layout.set_insets(in);
    EXPECT_NEAR(layout.canvas_scale(window), 635.f / 720.f, 1e-4);
}

// A pause-like panel: a shade over the canvas and, on it, a title and two buttons; a HUD
// button beside it. 1280 x 720, one reference unit to the pixel.
class AdAsideScene : public UiLayoutScene {
protected:
    AdAsideScene() {
        auto scene = std::make_unique<Scene>("Test");
        Object& canvas = scene->create_object("Canvas");
        rect(canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        Object& hud = scene->create_object("HudButton", &canvas);
        rect(hud, {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {80, 80});
        Object& panel = scene->create_object("Panel", &canvas);
        rect(panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        aside = &panel.add_component<AdAside>();
        Object& title = scene->create_object("Title", &panel);
        rect(title, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 200}, {600, 80});
        Object& first = scene->create_object("First", &panel);
        rect(first, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 80});
        Object& last = scene->create_object("Last", &panel);
        rect(last, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -200}, {400, 80});
        rt_.enter_scene(std::move(scene));
    }
    std::vector<UiElement> lay_out(const UiRect& ad) const {
        UiLayout layout;
        ScreenInsets in;
        in.keep_clear = {ad};
        layout.set_insets(in);
        return layout.layout(rt_.roots(), {1280, 720});
    }
    AdAside* aside = nullptr;
};

TEST_F(AdAsideScene, ThePanelContentMovesBesideTheAdAndShrinksOnlyAsFarAsItMust) {
    struct Case {
        const char* what;
        UiRect ad;
        Vec2 align;
        float fit;
        UiRect title;
    };
    // The content is 600 x 480 (x 340..940, y 120..600); 16 units are kept free around it.
    const Case cases[] = {
        {"fits beside, centred", {{780, 320}, {1280, 720}}, {0.5f, 0.5f}, 1,
         {{90, 520}, {690, 600}}},
        {"fits beside, at the left edge", {{780, 320}, {1280, 720}}, {0, 0.5f}, 1,
         {{16, 520}, {616, 600}}},
        {"too narrow beside: shrinks to the free width", {{580, 320}, {1280, 720}},
         {0.5f, 0.5f}, 548.f / 600.f,
         {{16, 140.8f + 400 * 548.f / 600.f}, {564, 140.8f + 480 * 548.f / 600.f}}},
        {"a low ad: the band above is larger", {{0, 0}, {1280, 150}}, {0.5f, 0.5f}, 1,
         {{340, 595}, {940, 675}}},
        {"the ad covers none of it: it stays", {{0, 0}, {300, 100}}, {0.5f, 0.5f}, 1,
         {{340, 520}, {940, 600}}},
    };
    for (const Case& c : cases) {
        aside->align = c.align;
        const auto els = lay_out(c.ad);
        ASSERT_EQ(els.size(), 6u) << c.what;
        EXPECT_FALSE(els[1].rect.overlaps(c.ad)) << c.what << ": the HUD button";
        expect_rect(els[2].rect, {0, 0}, {1280, 720}, std::string(c.what) + ": the panel's own rectangle stays");
        expect_rect(els[3].rect, c.title.min, c.title.max, std::string(c.what) + ": title");
        for (int i = 3; i < 6; ++i) {
            EXPECT_NEAR(els[i].scale, c.fit, 1e-4) << c.what << " " << els[i].object->name;
            EXPECT_NEAR(els[i].fit, c.fit, 1e-4) << c.what << " " << els[i].object->name;
            EXPECT_FALSE(els[i].rect.overlaps(c.ad)) << c.what << " " << els[i].object->name;
        }
        // The buttons keep their places relative to the title.
        EXPECT_NEAR(els[3].rect.min.y - els[5].rect.min.y, 400 * c.fit, 1e-3) << c.what;
    }
}

// Without the mark a panel moves only as far as it must: sideways, out from under the ad.
TEST_F(AdAsideScene, APanelWithoutTheMarkMovesTheLeastWayClear) {
    aside->set_enabled(false);
    const auto els = lay_out({{780, 320}, {1280, 720}});
    ASSERT_EQ(els.size(), 6u);
    expect_rect(els[3].rect, {164, 520}, {764, 600}, "title");
    expect_rect(els[5].rect, {264, 120}, {664, 200}, "last");
    EXPECT_FLOAT_EQ(els[3].fit, 1);
    // The HUD button is a panel of its own: it keeps by its corner, below the ad.
    expect_rect(els[1].rect, {1180, 224}, {1260, 304}, "HUD button");

    // Under a shade over the whole canvas it is out of reach and keeps its place.
    Object& panel = *els[2].object;
    panel.add_component<Image>().color = {0, 0, 0, 0.8f};
    const auto shaded = lay_out({{780, 320}, {1280, 720}});
    expect_rect(shaded[1].rect, {1180, 620}, {1260, 700}, "HUD button under the shade");
    expect_rect(shaded[3].rect, {164, 520}, {764, 600}, "title on the shade");
}

}  // namespace
}  // namespace qv::window
