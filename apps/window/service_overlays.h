#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apps/window/icon_font.h"
#include "apps/window/quad_batch.h"
#include "apps/window/text_cache.h"
#include "apps/window/ui_layout.h"

namespace qv::platform {
class LocalServices;
}

namespace qv::window {

// The outside services made visible on top of the game: the banner views where they are shown,
// the full-screen ads (interstitial, landing page, app-open, rewarded) with a close control, the
// consent form with its two answers, the seven-day calendar and the rate prompt. Full-screen
// overlays are modal: every tap goes to them. A tap on a banner is taken and does nothing.
class ServiceOverlays {
public:
    // `dp_width` is the ad SDK's screen width in density-independent pixels (settings
    // ads.screen.width_dp), which sizes banners against the window; `ad_seconds` how long a
    // full-screen ad plays (ads.full_screen.duration_seconds), for the rewarded countdown.
    ServiceOverlays(QuadBatch& batch, TextCache& texts, float dp_width, double ad_seconds)
        : batch_(batch), texts_(texts), dp_width_(dp_width), ad_seconds_(ad_seconds) {}

    // `now` is the run's unscaled time: it times the rewarded countdown shown on the ad.
    void draw(platform::LocalServices& s, Vec2 window, float ui_scale, double now);
    // A tap at `p` (window pixels, y up) from the last drawn frame; true when an overlay took it.
    bool tap(platform::LocalServices& s, Vec2 p);
    // The back key while an overlay is up: closes the ad or the calendar, answers "closed" to the
    // consent form, "later" to the rate prompt. False when nothing was up.
    bool back(platform::LocalServices& s);
    bool modal_up(const platform::LocalServices& s) const;
    float dp_width() const { return dp_width_; }
    // Whether a tap at `p` would go to an overlay (a control, a banner, anything while modal).
    bool takes(Vec2 p) const;
    void set_icons(IconFont* icons) { icons_ = icons; }

    // The controls of the last drawn frame, topmost last: what a tap can press.
    struct Control {
        UiRect rect;
        std::function<void(platform::LocalServices&)> press;
        std::string label;  // the text on it ("Day N" for a calendar day)
    };
    const std::vector<Control>& controls() const { return controls_; }

private:
    void label(const std::string& text, const UiRect& r, int px, const Color& c, bool bold = false);
    void button(const UiRect& r, const std::string& text, int px, const Color& fill,
                std::function<void(platform::LocalServices&)> press);
    void draw_banners(platform::LocalServices& s, Vec2 window);
    void draw_full_screen(platform::LocalServices& s, Vec2 window, float k, double now);
    void draw_consent(Vec2 window, float k);
    void draw_calendar(platform::LocalServices& s, Vec2 window, float k);
    void draw_rate(Vec2 window, float k);

    QuadBatch& batch_;
    TextCache& texts_;
    float dp_width_;
    IconFont* icons_ = nullptr;
    double ad_seconds_;
    std::vector<Control> controls_;
    std::vector<UiRect> banners_;
    bool modal_ = false;
    std::optional<int> shown_kind_;
    double shown_since_ = 0;
};

}  // namespace qv::window
