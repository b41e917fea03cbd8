#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "apps/common/game_app.h"
#include "apps/common/screen_layout.h"
#include "engine/scene/object.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_layout.h"
#include "tests/support/career_level_one.h"

namespace qv::window {
namespace {

// The real menu from a fresh start, on its main menu with the banner under it.
class MenuTargetsTest : public test_support::RealContent {
protected:
    MenuTargetsTest() : RealContent("qv-menu-targets") {
        rt().load_scene("MainMenu");
        rt().run_for(6);  // the intro loading makes way for the title
        rt().find_object("TapToPlayButton")->get_component<Button>()->click();
        rt().run_for(1);
    }
    std::vector<std::string> faults(Vec2 window) {
        return app::ScreenLayout::from_settings(rt()).faults(rt(), game_->services(), window);
    }
};

// Every button of the main menu is a finger's 44 dp at each checked screen size, the banner
// shown; a button made as small as the menu's were is named with its size.
TEST_F(MenuTargetsTest, MenuButtonsAreFingerSizedAtEveryScreenSize) {
    ASSERT_TRUE(rt().find_object("mainmenu")->active_self());
    for (const auto& size : app::kCheckedScreens) {
        const Vec2 window{static_cast<float>(size.width), static_cast<float>(size.height)};
        for (const auto& f : faults(window))
            ADD_FAILURE() << size.width << "x" << size.height << ": " << f;
    }
    rt().find_object("GarageButton")->get_component<RectTransform>()->sizeDelta = {300, 64};
    const auto small = faults({2340, 1080});
    ASSERT_EQ(small.size(), 1u);
    EXPECT_NE(small[0].find("Canvas/mainmenu/GarageButton: 120x26 dp, under a finger's 44"),
              std::string::npos)
        << small[0];
}

}  // namespace
}  // namespace qv::window
