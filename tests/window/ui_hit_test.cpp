/*
 * Lays out a small scene and checks which Button UiRenderer::button_at returns for a point on the
 * canvas. The fixture builds the objects, hands the scene to the runtime and keeps the list of
 * elements UiLayout makes from its roots. The tests query that list, not the scene, so a test that
 * changes the scene has to lay it out again before it asks.
 */
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "apps/window/ui_layout.h"
#include "apps/window/ui_renderer.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/scene/runtime_options.h"
#include "engine/ui/ui.h"
#include "tests/support/temp_folder.h"

namespace qv::window {
namespace {

// Which button a tap reaches, on a 1280 x 720 canvas: a panel over part of the screen, a button
// with a label under it and one on it, a disabled button, a clear image that lets taps through.
class UiHit : public ::testing::Test {
protected:
    UiHit() : rt_({.content_dir = dir_.path(), .data_dir = dir_.path()}) {
        auto scene = std::make_unique<Scene>("Test");
        Object& canvas = scene->create_object("Canvas");
        place(canvas, {0, 0}, {1280, 720}, {0, 0});
        behind_ = &button(*scene, canvas, "Behind", {100, 100}, {300, 200}, {0, 0});
        Object& label = scene->create_object("Label", &behind_->object());
        // The label fills its button's rectangle exactly, so a tap on the button also lands on a
        // Text that has no Button of its own.
        place(label, {100, 100}, {300, 200}, {100, 100});
        label.add_component<Text>().text = "Go";
        disabled_ = &button(*scene, canvas, "Disabled", {400, 100}, {600, 200}, {0, 0});
        disabled_->interactable = false;
        Object& panel = scene->create_object("Panel", &canvas);
        place(panel, {50, 50}, {350, 400}, {0, 0});
        panel.add_component<Image>();
        // As a child of the panel it is placed from the panel's corner: {60, 300} less {50, 50}
        // gives an offset of {10, 250}.
        on_panel_ = &button(*scene, panel, "OnPanel", {60, 300}, {200, 380}, {50, 50});
        Object& clear = scene->create_object("Clear", &canvas);
        place(clear, {700, 0}, {1280, 720}, {0, 0});
        clear.add_component<Image>().color = {1, 1, 1, 0};
        under_clear_ = &button(*scene, canvas, "UnderClear", {800, 100}, {900, 200}, {0, 0});
        // Moving the pointer hands over ownership without relocating the Scene, so the Button
        // pointers taken above can still be compared with later.
        rt_.enter_scene(std::move(scene));
        elements_ = UiLayout().layout(rt_.roots(), {1280, 720});
    }

    // Places an element at canvas coordinates, given where its parent's rectangle starts.
    static void place(Object& o, Vec2 min, Vec2 max, Vec2 parent_min) {
        auto& r = o.add_component<RectTransform>();
        // With anchors and pivot all at the parent's minimum corner, the offset is simply the
        // distance between the two corners and sizeDelta is the whole size.
        r.anchorMin = r.anchorMax = r.pivot = {0, 0};
        r.anchoredPosition = min - parent_min;
        r.sizeDelta = max - min;
    }
    static Button& button(Scene& s, Object& parent, const char* name, Vec2 min, Vec2 max,
                          Vec2 parent_min) {
        Object& o = s.create_object(name, &parent);
        place(o, min, max, parent_min);
        o.add_component<Image>();
        return o.add_component<Button>();
    }

    // Declared before the runtime, which takes its path on construction; the folder is also
    // destroyed after it.
    test_support::TempFolder dir_{"qv-ui-hit"};
    Runtime rt_;
    std::vector<UiElement> elements_;
    Button *behind_ = nullptr, *disabled_ = nullptr, *on_panel_ = nullptr, *under_clear_ = nullptr;
};

TEST_F(UiHit, TheTopmostGraphicDecidesAndLabelsPassToTheirButton) {
    struct Case {
        const char* what;
        Vec2 at;
        Button* expected;
    };
    const Case cases[] = {
        {"a button on the panel", {100, 350}, on_panel_},
        {"the panel covers the button behind it", {150, 150}, nullptr},
        {"a disabled button takes nothing", {500, 150}, nullptr},
        {"a clear image lets the tap through", {850, 150}, under_clear_},
        {"nothing there", {1000, 600}, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UiRenderer::button_at(elements_, c.at), c.expected) << c.what;
}

TEST_F(UiHit, AButtonsLabelLeadsToTheButtonOnceNothingCoversIt) {
    rt_.find_object("Panel")->set_active(false);
    // The constructor's list still holds the panel, so it is replaced here.
    elements_ = UiLayout().layout(rt_.roots(), {1280, 720});
    EXPECT_EQ(UiRenderer::button_at(elements_, {150, 150}), behind_);
    // The button on the hidden panel is not there to be tapped.
    EXPECT_EQ(UiRenderer::button_at(elements_, {100, 350}), nullptr);
}

}  // namespace
}  // namespace qv::window
