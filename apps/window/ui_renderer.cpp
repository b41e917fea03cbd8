/*
 * Lays the interface out once a frame and paints the resulting list, in order, into one quad
 * batch. The list is kept, so taps, the back key and the loading bar are answered from the same
 * rectangles that were drawn. `draw` has to come first: the progress bar needs its elements, and
 * both the bar and the notices use the canvas scale it stores, then open batches of their own on
 * top. Positions are window pixels with y up, and a later element lies over an earlier one.
 */
#include "apps/window/ui_renderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "apps/window/rich_text_runs.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui.h"

namespace qv::window {

namespace {

// The usual tints of a button's own image.
constexpr Color kPressedTint{0.78f, 0.78f, 0.78f, 1};
constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};
constexpr Color kTrackColour{0.1f, 0.1f, 0.13f, 0.95f};
constexpr Color kFillColour{0.2f, 0.85f, 0.35f, 1};
constexpr Color kNoticeColour{0.55f, 0.08f, 0.08f, 0.92f};

// Alpha is multiplied too, so the disabled tint turns an opacity of 0.8 into 0.4.
Color times(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Null for a disabled component as well as a missing one, so callers need a single test.
template <class T>
T* shown(const Object& o) {
    auto* c = o.get_component<T>();
    return c && c->enabled() ? c : nullptr;
}

std::string lower(std::string s) {
    // The cast to unsigned char matters: `std::tolower` is undefined for negative values, which
    // UTF-8 bytes above 127 become where char is signed.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool is_back_name(const std::string& n) {
    // "ExitButton": back on the main menu asks whether to leave, as a phone's back key does;
    // "ExitNo" then closes that question.
    if (n == "PauseButton" || n == "BackButton" || n == "ResumeButton" || n == "ConfirmNo" ||
        n == "ExitButton" || n == "ExitNo")
        return true;
    // The length test leaves out an object named just "Back"; "ShopBack" counts.
    return n.size() > 4 && n.ends_with("Back");
}

// Where the lines of a text go across its width.
float line_align(const std::string& alignment) {
    return alignment == "left" ? 0.f : alignment == "right" ? 1.f : 0.5f;
}

// Places a whole block of width `w`, while `line_align` places lines inside it; both must treat an
// unknown alignment as centred. A block wider than the rectangle overhangs evenly: 140 in a
// rectangle from 0 to 100 starts at -20.
float aligned_x(const UiRect& r, float w, const std::string& alignment) {
    if (alignment == "left") return r.min.x;
    if (alignment == "right") return r.max.x - w;
    return r.min.x + (r.size().x - w) * 0.5f;
}

}  // namespace

void UiRenderer::draw(Runtime& rt, Vec2 window) {
    elements_ = layout_.layout(rt.roots(), window);
    scale_ = layout_.canvas_scale(window);
    drawn_texts_.clear();
    // Pictures first shown this frame are rendered before the batch, which they would break.
    if (pictures_)
        for (const auto& e : elements_)
            if (auto* img = shown<Image>(*e.object);
                img && img->sprite && PictureStudio::names_picture(img->sprite->image))
                pictures_->prepare(rt, img->sprite->image, window);
    batch_.begin(window);
    for (const auto& e : elements_) draw_element(e);
    batch_.end();
}

void UiRenderer::draw_text(const std::string& text, const Color& colour, int font_size,
                           const std::string& alignment, const UiElement& e) {
    const int px = static_cast<int>(std::lround(static_cast<float>(font_size) * e.scale));
    // A rectangle without width gives 0, which the text cache takes as "do not wrap".
    const int wrap = static_cast<int>(std::max(0.f, e.rect.size().x));
    if (const auto laid = texts_.layout(text, px, wrap)) {
        const float x = std::round(aligned_x(e.rect, laid->width, alignment));
        // This is the bottom of the text block, while the draw call wants its top, hence the added
        // height. For a rectangle from 100 to 200 and a text 41 high, 129.5 rounds to 130 and the
        // top is 171.
        const float y = std::round(e.rect.min.y + (e.rect.size().y - laid->height) * 0.5f);
        TextCache::draw(batch_, *laid, {x, y + laid->height}, colour, line_align(alignment));
        drawn_texts_.push_back({text, {{x, y}, {x + laid->width, y + laid->height}}});
    }
}

void UiRenderer::draw_rich_text(const RichText& t, const UiElement& e) {
    const int px = static_cast<int>(std::lround(static_cast<float>(t.fontSize) * e.scale));
    const auto lines = RichTextRuns::parse(t.text, t.color);
    struct Placed {
        TextCache::Layout laid;
        Color colour;
    };
    // Every line is measured before any is drawn, because one line that is too wide sends the
    // whole text to `draw_text` instead.
    std::vector<std::vector<Placed>> placed;
    std::vector<float> widths, heights;
    const float blank = texts_.line_height(px);
    float height = 0;
    bool fits = true;
    for (const auto& line : lines) {
        auto& row = placed.emplace_back();
        float w = 0, h = 0;
        for (const auto& run : line)
            if (auto laid = texts_.layout(run.text, px, 0, run.bold)) {
                w += laid->width;
                h = std::max(h, laid->height);
                row.push_back({std::move(*laid), run.color});
            }
        if (row.empty()) h = blank;
        fits = fits && w <= e.rect.size().x + 0.5f;
        widths.push_back(w);
        heights.push_back(h);
        height += h;
    }
    const std::string plain = RichTextRuns::plain(t.text);
    if (!fits) {
        // Too long for one line: the words wrapped in the label's own colour, tags taken out.
        draw_text(plain, t.color, t.fontSize, t.alignment, e);
        return;
    }
    float top = e.rect.max.y - (e.rect.size().y - height) * 0.5f;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        float x = std::round(aligned_x(e.rect, widths[i], t.alignment));
        const float y = std::round(top);
        for (const auto& p : placed[i]) {
            TextCache::draw(batch_, p.laid, {x, y}, p.colour);
            x += p.laid.width;
        }
        // `top` itself stays unrounded, so rounding errors do not add up from line to line.
        top -= heights[i];
    }
    // Records the label's whole rectangle, where `draw_text` records the tight box of the text.
    drawn_texts_.push_back({plain, e.rect});
}

void UiRenderer::draw_element(const UiElement& e) {
    const Object& o = *e.object;
    if (auto* img = shown<Image>(o)) {
        Color c = img->color;
        if (img->sprite) c = times(c, img->sprite->color);
        // The tint reaches only the image on the button's own object; a text there keeps its
        // colour.
        if (auto* b = shown<Button>(o)) {
            if (!b->interactable)
                c = times(c, kDisabledTint);
            else if (b->pressed())
                c = times(c, kPressedTint);
        }
        UiRect r = e.rect;
        const float fill = std::clamp(img->fillAmount, 0.f, 1.f);
        r.max.x = r.min.x + r.size().x * fill;
        // Tries the icon font, then a rendered picture, and falls back to a plain rectangle. The
        // picture also gets the unshortened rectangle, which it needs to work out its crop.
        const bool drawn =
            img->sprite && ((icons_ && icons_->draw(batch_, img->sprite->image, r, c)) ||
                            draw_picture(img->sprite->image, e.rect, r, c));
        if (!drawn) batch_.rect(r, c);
    }
    if (auto* t = shown<Text>(o)) draw_text(t->text, t->color, t->fontSize, t->alignment, e);
    if (auto* rt = shown<RichText>(o); rt && !rt->text.empty()) draw_rich_text(*rt, e);
}

bool UiRenderer::draw_picture(const std::string& image, const UiRect& full,
                              const UiRect& filled, const Color& c) {
    const PictureStudio::Picture* pic = pictures_ ? pictures_->find(image) : nullptr;
    if (!pic) return false;
    Vec2 uv0, uv1;
    // The crop comes from the full rectangle, so the picture stays put while the fill changes.
    PictureStudio::cover(full.size(), uv0, uv1);
    // A partly filled image shows the left part of its picture, not all of it squeezed.
    const float w = full.size().x;
    // With a crop from 0.1 to 0.9, a half-filled image ends at 0.5. A zero width would divide by
    // zero.
    if (w > 0) uv1.x = uv0.x + (uv1.x - uv0.x) * (filled.size().x / w);
    batch_.image(filled, pic->texture, c, uv0, uv1);
    return true;
}

Button* UiRenderer::back_button() const {
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        const Object& o = *it->object;
        auto* b = shown<Button>(o);
        if (!b || !b->interactable || !is_back_name(o.name)) continue;
        const Vec2 centre = (it->rect.min + it->rect.max) * 0.5f;
        // A candidate covered at its centre is passed over and the search goes on below it.
        if (button_at(centre) == b) return b;
    }
    return nullptr;
}

void UiRenderer::draw_progress(float fraction, Vec2 window) {
    // The topmost shown loading panel that covers most of the window.
    const UiElement* panel = nullptr;
    for (auto it = elements_.rbegin(); it != elements_.rend() && !panel; ++it) {
        const Vec2 s = it->rect.size();
        if (lower(it->object->name).find("loading") != std::string::npos &&
            s.x >= window.x * 0.5f && s.y >= window.y * 0.5f)
            panel = &*it;
    }
    if (!panel) return;
    UiRect bar;
    bool own = false;
    for (const auto& e : elements_) {
        bool inside = false;
        // The walk starts at the parent, so the panel is never taken for its own bar, and a bar
        // may sit at any depth under it.
        for (const Object* a = e.object->parent(); a && !inside; a = a->parent())
            inside = a == panel->object;
        if (inside && lower(e.object->name).ends_with("bar")) {
            bar = e.rect;
            own = true;
            break;
        }
    }
    if (!own) {
        const Vec2 c = (panel->rect.min + panel->rect.max) * 0.5f;
        // These are half sizes in canvas units: at scale 0.5 the bar is 320 by 12 pixels, centred
        // 60 below the panel's centre.
        const Vec2 half = Vec2{320, 12} * scale_;
        bar = {c - half - Vec2{0, 120 * scale_}, c + half - Vec2{0, 120 * scale_}};
    }
    const float f = std::clamp(fraction, 0.f, 1.f);
    const float inset = std::max(1.f, std::round(4 * scale_));
    batch_.begin(window);
    batch_.rect(bar, kTrackColour);
    UiRect fill{bar.min + Vec2{inset, inset}, bar.max - Vec2{inset, inset}};
    // The inner width is held at zero or more, since a bar narrower than two insets would give a
    // negative one. A bar 640 wide with insets of 4 has 632 inside, so a quarter fills 158.
    fill.max.x = fill.min.x + std::max(0.f, fill.size().x) * f;
    if (fill.max.x > fill.min.x) batch_.rect(fill, kFillColour);
    batch_.end();
}

void UiRenderer::draw_notices(const std::vector<std::string>& lines, Vec2 window) {
    const float margin = std::round(16 * scale_);
    const int px = static_cast<int>(std::lround(26 * scale_));
    // Four margins: on each side one outside the box and one between its edge and the text.
    const int wrap = static_cast<int>(std::max(1.f, window.x - 4 * margin));
    std::vector<TextCache::Layout> laid;
    // One margin above the first message, then one below each: two messages 30 high with margins
    // of 16 make a box 108 high.
    float height = margin;
    for (const auto& line : lines)
        if (auto l = texts_.layout(line, px, wrap)) {
            height += l->height + margin;
            laid.push_back(std::move(*l));
        }
    if (laid.empty()) return;
    // y grows upwards: the box hangs from the top edge.
    const float top = window.y - margin;
    batch_.begin(window);
    batch_.rect({{margin, top - height}, {window.x - margin, top}}, kNoticeColour);
    float y = top - margin;
    for (const auto& l : laid) {
        const float x = std::round((window.x - l.width) * 0.5f);
        TextCache::draw(batch_, l, {x, std::round(y)}, Color{1, 1, 1, 1}, 0.5f);
        y -= l.height + margin;
    }
    batch_.end();
}

Button* UiRenderer::button_at(const std::vector<UiElement>& elements, Vec2 p) {
    return hit_test(elements, p).button;
}

}  // namespace qv::window
