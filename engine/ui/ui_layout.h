#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/math.h"

namespace qv {

class Object;
class RectTransform;

// A rectangle with y up (0,0 at the bottom left), in window pixels or reference units.
struct UiRect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};
    Vec2 size() const { return max - min; }
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
    bool overlaps(const UiRect& o, float margin = 0) const {
        return min.x + margin < o.max.x && o.min.x + margin < max.x && min.y + margin < o.max.y &&
               o.min.y + margin < max.y;
    }
    bool inside(const UiRect& o, float margin = 0) const {
        return min.x >= o.min.x - margin && min.y >= o.min.y - margin &&
               max.x <= o.max.x + margin && max.y <= o.max.y + margin;
    }
};

// Strips of the window the interface keeps clear of, in window pixels: a notch, or an ad view
// the platform lays over the game. The canvas is the window less these strips.
struct ScreenInsets {
    float left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const ScreenInsets&) const = default;
    UiRect safe_area(Vec2 window) const {
        return {{left, bottom},
                {std::max(left, window.x - right), std::max(bottom, window.y - top)}};
    }
};

// One shown interface element with its place in the window, in drawing order.
struct UiElement {
    Object* object = nullptr;
    UiRect rect;      // window pixels, y up
    float scale = 1;  // window pixels per reference unit, including the objects' own scale
};

// Lays the interface out the way a phone canvas would: the topmost RectTransform of each tree is
// the canvas and covers the window's safe area; its units are reference pixels, scaled uniformly
// so that the reference resolution fits the safe area (the smaller of the two ratios). Below it
// every element is placed by its anchors, pivot, anchored position and size, and shrinks or grows
// with its object's local scale about its pivot (panel transitions animate that scale).
//
// The simulator lays out the same way as the window, so what the player can reach and read is
// checked without drawing (see apps/common/screen_layout.h).
class UiLayout {
public:
    explicit UiLayout(Vec2 reference = {1280, 720}) : reference_(reference) {}

    void set_insets(const ScreenInsets& insets) { insets_ = insets; }
    const ScreenInsets& insets() const { return insets_; }

    float canvas_scale(Vec2 window) const;
    // Every shown element under `roots`, parents before children.
    std::vector<UiElement> layout(const std::vector<Object*>& roots, Vec2 window) const;
    // The rectangle of an element inside its parent's rectangle (same units).
    static UiRect place(const UiRect& parent, const RectTransform& rt);

private:
    struct Affine {
        Vec2 scale{1, 1};
        Vec2 offset{0, 0};
        Vec2 apply(Vec2 p) const { return p * scale + offset; }
    };
    void walk(Object& o, bool in_canvas, const UiRect& parent_local, const Affine& parent,
              std::vector<UiElement>& out) const;

    Vec2 reference_;
    ScreenInsets insets_;
};

}  // namespace qv
