#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/ui/ui_layout.h"
#include "platform/ads/local_ad_network.h"

namespace qv {
class Button;
class Object;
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

// One thing a player could not reach or read: the element's path, the rule it breaks (a short
// fixed phrase such as "off the screen", for grouping the same fault across screens) and the
// whole of what is wrong ("off the screen (0,0 90,40)").
struct ScreenFault {
    std::string path;
    std::string rule;
    std::string what;
    std::string text() const { return path + ": " + what; }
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
    // `dp_height` ("ads.screen.height_dp", its default here) sizes only bottom_banner().
    // The least side of any other button, in dp: a phone's touch target; and the least gap
    // between two buttons, as the usual guidance for touch targets has it (driving controls keep
    // DrivingControl::kGap between them).
    static constexpr float kFingerSide = 44, kTargetGap = 8;

    explicit ScreenLayout(float dp_width, int dp_height = 412)
        : dp_width_(dp_width), dp_height_(dp_height) {}
    static ScreenLayout from_settings(const Runtime& rt);
    static ScreenLayout from_settings(const nlohmann::json& settings);

    float dp_width() const { return dp_width_; }
    // Off, the interface is laid out over the whole window as if no ad were shown: what the
    // ads would then cover is what the strips save.
    void reserve_ad_strips(bool on) { reserve_ = on; }

    std::vector<AdOnScreen> ads(const platform::LocalServices& s, Vec2 window) const;
    // The bottom banner, of the ad SDK's adaptive size, as most screens of play show it.
    AdOnScreen bottom_banner(Vec2 window) const;

    // The interface keeps clear of every shown ad view: a banner reserves its strip along the
    // edge it is anchored to, so the canvas loses only that strip; a view in a corner (the
    // medium rectangle) is a region to keep clear, and the panels shown with it (marked
    // `AdAside` in the content) move their content beside or below it while everything else
    // keeps its size.
    static ScreenInsets insets_around(const std::vector<AdOnScreen>& ads, Vec2 window);

    // The interface laid out as the window would draw it now.
    std::vector<UiElement> layout(Runtime& rt, const platform::LocalServices& s, Vec2 window) const;

    // Judges a button that is not interactable as a target too, as one the progress or a delay
    // will open: for a check of content as authored, where no level is open yet.
    void judge_closed_buttons(bool on) { closed_buttons_ = on; }

    // What a player could not reach or read at this moment, each as "PATH: what". While a
    // full-screen ad or a service's dialog is up the game takes no taps, so nothing behind it
    // counts; nor does what lies under a panel's shade over the whole canvas. The rules, each
    // on what is shown, interactable and settled (a panel on its way in or out is scaled):
    // - a button, or a text with something in it, under an ad view or off the window:
    //   "under the banner (x0,y0 x1,y1)", "off the screen (...)";
    // - a driving control (DrivingControl) smaller than 48 dp a side, or nearer than 12 dp to
    //   another: "40x52 dp, under a thumb's 48", "8 dp from OTHER, under 12"; so is a tile of a
    //   list (ThumbTile) under 48 dp a side, and any other button under kFingerSide:
    //   "150x30 dp, under a finger's 44";
    // - two buttons that overlap, or stand nearer than kTargetGap ("overlaps OTHER", "5 dp
    //   from OTHER, under 8"): a finger meant for one hits the other. A button wholly inside
    //   another is nested or shown in its stead (a gear's two faces), one that something opaque
    //   drawn later covers whole is out of reach, and tiles of one list may stand closer;
    // - a panel marked AdAside to sit centred whose content is not centred across the canvas
    //   while no ad stands beside it: "content 250 dp left of the centre". The mark moves the
    //   content beside an ad; an offset written into the panel would only push it off centre.
    // A dp is the window's width over the ad SDK's screen width in dp.
    std::vector<std::string> faults(Runtime& rt, const platform::LocalServices& s,
                                    Vec2 window) const;
    // The same rules on trees that need not be live (the content check lays out a loaded scene
    // that it does not bring up), with these ad views shown.
    std::vector<ScreenFault> check(const std::vector<Object*>& roots,
                                   const std::vector<AdOnScreen>& shown, Vec2 window) const;

    // The panels over the whole canvas (a shade) that are drawn after `panel` and are neither
    // part of it nor above it: the screens a panel shown later in play takes the place of, as
    // the menu's opening loading screen makes way for every menu panel.
    std::vector<Object*> shades_after(const std::vector<Object*>& roots, Vec2 window,
                                      const Object& panel) const;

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
    bool target(const Object& o) const;
    void thumb_faults(const std::vector<UiElement>& elements, std::size_t from, Vec2 window,
                      float canvas, std::vector<ScreenFault>& out) const;
    void target_faults(const std::vector<UiElement>& elements, std::size_t from, Vec2 window,
                       float canvas, std::vector<ScreenFault>& out) const;
    void centre_faults(const UiLayout& l, const std::vector<UiElement>& elements, std::size_t from,
                       Vec2 window, std::vector<ScreenFault>& out) const;

    float dp_width_;
    int dp_height_;
    bool reserve_ = true;
    bool closed_buttons_ = false;
};

// Whether a service's modal (a full-screen ad, the consent form, the reward calendar, the rate
// prompt) is up, so that the game behind takes no taps.
bool modal_up(const platform::LocalServices& s);
// The modal that is up ("the full-screen ad", ...), or empty.
std::string modal_name(const platform::LocalServices& s);

}  // namespace qv::app
