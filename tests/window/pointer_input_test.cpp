#include <gtest/gtest.h>

#include <vector>

#include "apps/window/pointer_input.h"

namespace qv::window {
namespace {

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

struct Taps {
    std::vector<int> pressed, released;
    std::vector<Vec2> released_at;
};

TEST(PointerInput, FingersKeepTheirOwnNumbersAndALiftUnseenDownStillTaps) {
    PointerInput pointer;
    Input in;
    Taps taps;
    pointer.on_press = [&](int f, Vec2) { taps.pressed.push_back(f); };
    pointer.on_release = [&](int f, Vec2 p) {
        taps.released.push_back(f);
        taps.released_at.push_back(p);
    };
    pointer.set_window({100, 50}, {200, 100});

    // Two fingers at once (steering and the pedal), lifted in the other order.
    pointer.handle(finger(SDL_FINGERDOWN, 70, 0.1f, 0.5f), in);
    pointer.handle(finger(SDL_FINGERDOWN, 71, 0.9f, 0.5f), in);
    pointer.handle(finger(SDL_FINGERUP, 70, 0.1f, 0.5f), in);
    pointer.handle(finger(SDL_FINGERUP, 71, 0.9f, 0.5f), in);
    EXPECT_EQ(taps.pressed, (std::vector<int>{1, 2}));
    EXPECT_EQ(taps.released, (std::vector<int>{1, 2}));

    // A finger whose touch began while the window let no touch through (an ad was up): its
    // lift still reaches the window, in pixels with y up, so the ad's close control works.
    taps = {};
    pointer.handle(finger(SDL_FINGERUP, 72, 0.25f, 0.25f), in);
    ASSERT_EQ(taps.released.size(), 1u);
    EXPECT_TRUE(taps.pressed.empty());
    EXPECT_FLOAT_EQ(taps.released_at[0].x, 50);
    EXPECT_FLOAT_EQ(taps.released_at[0].y, 75);
    // Its motion alone is nothing.
    pointer.handle(finger(SDL_FINGERMOTION, 73, 0.5f, 0.5f), in);
    EXPECT_EQ(taps.released.size(), 1u);
}

// The mouse stands for a finger but is no touch screen: only a real finger tells the game that
// the player is on one (and its key hints go).
TEST(PointerInput, OnlyARealFingerMarksTheScreenTouched) {
    PointerInput pointer;
    Input in;
    pointer.set_window({100, 50}, {100, 50});
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = 10;
    click.button.y = 10;
    pointer.handle(click, in);
    click.type = SDL_MOUSEBUTTONUP;
    pointer.handle(click, in);
    EXPECT_FALSE(in.touch_seen());
    pointer.handle(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f), in);
    EXPECT_TRUE(in.touch_seen());
    in.clear();  // what the frames held goes; the device stays what it is
    EXPECT_TRUE(in.touch_seen());
}

}  // namespace
}  // namespace qv::window
