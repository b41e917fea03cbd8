#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/ui/ui_layout.h"
#include "platform/ads/local_ad_network.h"

namespace qv {
class Button;
class Runtime;
}
namespace qv::platform {
class LocalServices;
}

namespace qv::app {

// One shown ad view where the platform puts it in a window, in window pixels (y up).
struct AdOnScreen {
    platform::AdSlot slot = platform::AdSlot::Banner;
    UiRect rect;
};

// The sizes every layout check runs at: a 16:9 laptop window, a 19.5:9 phone and a 4:3 tablet.
struct ScreenSize {
    int width;
    int height;
};
inline constexpr ScreenSize kCheckedScreens[] = {{1280, 720}, {2340, 1080}, {1024, 768}};

// How the window and the simulator place the interface around the ads, so that both agree on
// what a player can see and reach.
class ScreenLayout {
public:
    // `dp_width` is the ad SDK's screen width in density-independent pixels (settings
    // "ads.screen.width_dp"): ad sizes are in those units and scale with the window's width.
    explicit ScreenLayout(float dp_width) : dp_width_(dp_width) {}
    static ScreenLayout from_settings(const Runtime& rt);

    float dp_width() const { return dp_width_; }
    // Off, the interface is laid out over the whole window as if no ad were shown: what the
    // ads would then cover is what the strips save.
    void reserve_ad_strips(bool on) { reserve_ = on; }

    std::vector<AdOnScreen> ads(const platform::LocalServices& s, Vec2 window) const;

    // The interface keeps clear of every shown ad view: a banner reserves its strip along the
    // edge it is anchored to, so the canvas loses only that strip; a view in a corner (the
    // medium rectangle) is a region to keep clear, and the panels shown with it (marked
    // `AdAside` in the content) move their content beside or below it while everything else
    // keeps its size.
    static ScreenInsets insets_around(const std::vector<AdOnScreen>& ads, Vec2 window);

    // The interface laid out as the window would draw it now.
    std::vector<UiElement> layout(Runtime& rt, const platform::LocalServices& s, Vec2 window) const;

    // What a player could not reach or read at this moment: a shown, interactable button or a
    // shown text with something in it that lies under an ad view or off the window. While a
    // full-screen ad or a service's dialog is up the game takes no taps, so nothing behind it
    // counts; nor does what lies under a panel's shade over the whole canvas. Each fault reads "PATH: under the banner (x0,y0 x1,y1)".
    // A shown driving control (DrivingControl) smaller than 48 dp a side, or nearer than 12 dp
    // to another, is a fault too: "PATH: 40x52 dp, under a thumb's 48", "PATH: 8 dp from
    // OTHER, under 12"; so is a shown tile of a list (ThumbTile) under 48 dp a side. A dp is the
    // window's width over the ad SDK's screen width in dp.
    std::vector<std::string> faults(Runtime& rt, const platform::LocalServices& s,
                                    Vec2 window) const;

    // Where a tap on `button` lands now, as the window's hit test finds it: its centre, else the
    // first of a grid of points over it that nothing covers. Without one, `cover` says why not:
    // "off the screen", "under the banner", "under the rectangle", or "under PATH" of the
    // element on top. A modal is not looked at (modal_name).
    struct TapReach {
        std::optional<Vec2> at;
        std::string cover;
    };
    TapReach reach(Runtime& rt, const platform::LocalServices& s, Vec2 window,
                   const Button& button) const;

private:
    UiLayout canvas_for(const std::vector<AdOnScreen>& shown, Vec2 window) const;
    void thumb_faults(const std::vector<UiElement>& elements, std::size_t from, Vec2 window,
                      std::vector<std::string>& out) const;

    float dp_width_;
    bool reserve_ = true;
};

// Whether a service's modal (a full-screen ad, the consent form, the reward calendar, the rate
// prompt) is up, so that the game behind takes no taps.
bool modal_up(const platform::LocalServices& s);
// The modal that is up ("the full-screen ad", ...), or empty.
std::string modal_name(const platform::LocalServices& s);

}  // namespace qv::app
