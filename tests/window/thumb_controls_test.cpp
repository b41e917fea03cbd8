#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "apps/common/game_app.h"
#include "apps/common/screen_layout.h"
#include "apps/window/ui_renderer.h"
#include "engine/physics/car_controller.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/object.h"
#include "engine/ui/finger_presses.h"
#include "engine/ui/ui.h"
#include "tests/support/career_level_one.h"

namespace qv::window {
namespace {

namespace fs = std::filesystem;

// Career level 1 of the real content with its driving controls up, on the screens the layout
// check knows.
class ThumbControlsTest : public test_support::CareerLevelOne {
protected:
    ThumbControlsTest() : CareerLevelOne("qv-touch-slide") {}

    CarController& car() {
        return *rt().find_object("Levels/CareerLevel1/PlayerCar")->get_component<CarController>();
    }
    // Where the centre of the named control lies on a 2340 x 1080 screen, with the ads shown.
    Vec2 centre_of(const std::string& name) {
        for (const UiElement& e : elements())
            if (e.object->name == name && e.object->active_in_hierarchy()) return (e.rect.min + e.rect.max) * 0.5f;
        ADD_FAILURE() << "no shown " << name;
        return {0, 0};
    }
    std::vector<UiElement> elements() {
        return app::ScreenLayout::from_settings(rt()).layout(rt(), game_->services(), kScreen);
    }
    Button* under(Vec2 p) { return UiRenderer::button_at(elements(), p); }
    platform::LocalServices& game_services() { return game_->services(); }

    static constexpr Vec2 kScreen{2340, 1080};

private:
};

// One thumb, placed on the pedals by the window's hit test, goes down on Gas and, without
// lifting, slides onto Brake.
TEST_F(ThumbControlsTest, AThumbThatSlidesFromGasOntoBrakeBrakes) {
    FingerPresses fingers;
    const Vec2 gas = centre_of("GasPedal"), brake = centre_of("BrakePedal");
    fingers.down(1, under(gas));
    ASSERT_NE(fingers.held(1), nullptr);
    rt().run_for(3);
    const float fast = car().speed_kmh();
    ASSERT_GT(fast, 30) << "the held gas pedal drives";

    // The thumb rolls over: through the gap between the pedals, then onto the brake.
    for (int i = 1; i <= 10; ++i) {
        fingers.move(1, under(gas + (brake - gas) * (static_cast<float>(i) / 10)));
        rt().run_frames(1);
    }
    Button* held = fingers.held(1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->object().name, "BrakePedal");
    rt().run_for(1.5);
    EXPECT_LT(car().speed_kmh(), fast * 0.5f) << "still accelerating: the slide kept the gas";

    fingers.up(1);
    EXPECT_FALSE(held->pressed());
}

// Every driving control is at least 48 dp a side and 12 dp from the next at each checked screen
// size, the ads shown; a pedal made smaller, or moved up against its neighbour, is named.
TEST_F(ThumbControlsTest, DrivingControlsAreThumbSizedAndApartAtEveryScreenSize) {
    const auto layout = app::ScreenLayout::from_settings(rt());
    for (const auto& size : app::kCheckedScreens) {
        const Vec2 window{static_cast<float>(size.width), static_cast<float>(size.height)};
        for (const auto& f : layout.faults(rt(), game_services(), window))
            ADD_FAILURE() << size.width << "x" << size.height << ": " << f;
    }
    auto& brake = *rt().find_object("Canvas/ControllerPanel/BrakePedal")->get_component<RectTransform>();
    brake.sizeDelta = {80, 80};
    auto faults = layout.faults(rt(), game_services(), kScreen);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("BrakePedal: 32x32 dp, under a thumb's 48"), std::string::npos)
        << faults[0];
    brake.sizeDelta = {140, 150};
    brake.anchoredPosition.x = -95 - 140 - 10;  // 10 units from the gas pedal
    faults = layout.faults(rt(), game_services(), kScreen);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("dp from Canvas/ControllerPanel/BrakePedal, under 12"), std::string::npos)
        << faults[0];
}

}  // namespace
}  // namespace qv::window
