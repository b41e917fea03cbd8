#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace qv {

class Object;
class RectTransform;
template <class T>
class Binder;

// A rectangle with y up (0,0 at the bottom left), in window pixels or reference units.
struct UiRect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};
    Vec2 size() const { return max - min; }
    bool operator==(const UiRect&) const = default;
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
//
// `keep_clear` are views that cover only a part of the canvas (the medium rectangle in a
// corner): the canvas keeps its size and the panels marked `AdAside` move their content into
// the free part beside or below them.
struct ScreenInsets {
    float left = 0, right = 0, top = 0, bottom = 0;
    std::vector<UiRect> keep_clear;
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
    float fit = 1;    // how much an `AdAside` panel shrank this element to clear an ad (1: not)
};

class Button;

// What a tap at a point meets among laid-out elements (drawing order), as the window and the
// simulator both test it: the topmost element there that draws something (an image that is not
// clear, a text with something in it) or holds a button decides. `button` is the shown button
// that element belongs to, when that button is interactable; `by` is the element, null where
// nothing there takes taps.
struct UiHit {
    Button* button = nullptr;
    const UiElement* by = nullptr;
};
UiHit hit_test(const std::vector<UiElement>& elements, Vec2 p);

// Where a panel goes when an ad in a corner would cover it. Every panel of a canvas (a child of
// its topmost RectTransform) then moves, whole, into the largest free part of the canvas beside,
// below or above the ad, shrinking only as far as that part needs, and otherwise as little as
// it must (a corner button stays by its corner). What spans the canvas (a panel's shade) stays
// where it is, and what the ad does not cover keeps its place and size. A panel the game shows
// together with the rectangle (pause, completion, game over, loading) carries this mark to sit
// where the mark says in that free part instead; the mark also makes a nested panel move whole.
class AdAside : public Component {
public:
    // Where the content sits inside the free part: 0,0 its bottom left, 1,1 its top right.
    Vec2 align{0.5f, 0.5f};
    // Kept free between the panel and the ad or the canvas edge, in reference units.
    static constexpr float kMargin = 16;
    float margin = kMargin;
    static void bind(Binder<AdAside>& b);
};

// A control a thumb drives with (a pedal, the steering, the gear, the siren): the layout check
// holds it to at least kSide density-independent pixels a side and kGap from every other
// driving control, the sizes a thumb hits without looking.
class DrivingControl : public Component {
public:
    static constexpr float kSide = 48, kGap = 12;
    static void bind(Binder<DrivingControl>&) {}
};

// A tile a thumb picks from a list (a level of the menu's level lists): the layout check holds it
// to a driving control's kSide a side; tiles of one list may stand closer than kGap.
class ThumbTile : public Component {
public:
    static void bind(Binder<ThumbTile>&) {}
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
    // Unmarked panels are moved after the walk, once it is known which lie under a shade;
    // `unmarked` collects their ranges in `out`.
    void walk(Object& o, bool in_canvas, bool top_level, const UiRect& parent_local,
              const Affine& parent, Vec2 window, std::vector<UiElement>& out,
              std::vector<std::pair<std::size_t, std::size_t>>& unmarked) const;
    // Moves the panel laid out in out[first, end) clear of `insets_.keep_clear`; `aside` is its
    // mark, if it has one.
    void move_aside(const AdAside* aside, Vec2 window, std::size_t first, std::size_t end,
                    std::vector<UiElement>& out) const;

    Vec2 reference_;
    ScreenInsets insets_;
};

}  // namespace qv
