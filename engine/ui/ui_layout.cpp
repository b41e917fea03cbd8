/*
 * Computes window rectangles for a tree of interface objects and finds what a tap on them meets.
 * layout() walks each root depth first, turning local rectangles into window pixels and appending
 * parents before children, so the order of the list is also the drawing order that hit_test()
 * reads backwards. When parts of the canvas must stay clear, marked panels are moved during the
 * walk, and unmarked ones after it, when the topmost shade is known. Both moves rewrite a
 * contiguous range of the finished list.
 */
#include "engine/ui/ui_layout.h"

#include <algorithm>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui.h"

namespace qv {

void AdAside::bind(Binder<AdAside>& b) {
    b.field("align", &AdAside::align).field("margin", &AdAside::margin);
}
QV_COMPONENT(AdAside);
QV_COMPONENT(DrivingControl);
QV_COMPONENT(ThumbTile);

namespace {

template <class T>
T* shown(const Object& o) {
    auto* c = o.get_component<T>();
    return c && c->enabled() ? c : nullptr;
}

bool has_graphic(const Object& o) {
    auto* img = shown<Image>(o);
    auto* text = shown<Text>(o);
    auto* rich = shown<RichText>(o);
    return (img && img->color.a > 0) || (text && !text->text.empty()) ||
           (rich && !rich->text.empty());
}

}  // namespace

UiHit hit_test(const std::vector<UiElement>& elements, Vec2 p) {
    // Later elements are drawn over earlier ones, so the search runs from the back.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        const Object& o = *it->object;
        if (!it->rect.contains(p)) continue;
        auto* own = shown<Button>(o);
        const bool graphic = has_graphic(o);
        if (!graphic && !own) continue;
        // A label or icon passes the tap to the nearest shown button at or above it. If that one
        // is not interactable the tap stops there with a null button; it does not go on to a
        // button further up or to an element behind.
        for (const Object* a = &o; a; a = a->parent())
            if (auto* b = shown<Button>(*a)) return {b->interactable ? b : nullptr, &*it};
        return {nullptr, &*it};
    }
    return {};
}

float UiLayout::canvas_scale(Vec2 window) const {
    if (reference_.x <= 0 || reference_.y <= 0) return 1;
    const Vec2 safe = insets_.safe_area(window).size();
    // A 2400x1080 safe area with a 1280x720 reference gives min(1.875, 1.5) = 1.5. The floor keeps
    // layout() from dividing by zero when the safe area is empty.
    return std::max(1e-3f, std::min(safe.x / reference_.x, safe.y / reference_.y));
}

// The anchors span a box in the parent and sizeDelta is added to its size. In a parent 1280 wide,
// anchors 0 and 1 with sizeDelta -20, pivot 0.5 and no offset give a width of 1260 from 10 to
// 1270; with both anchors at 0.5 and sizeDelta 100 it runs from 590 to 690.
UiRect UiLayout::place(const UiRect& parent, const RectTransform& rt) {
    const Vec2 psize = parent.size();
    const Vec2 amin = parent.min + psize * rt.anchorMin;
    const Vec2 amax = parent.min + psize * rt.anchorMax;
    const Vec2 size = (amax - amin) + rt.sizeDelta;
    const Vec2 pivot_at = amin + (amax - amin) * rt.pivot + rt.anchoredPosition;
    UiRect r;
    r.min = pivot_at - size * rt.pivot;
    r.max = r.min + size;
    return r;
}

std::vector<UiElement> UiLayout::layout(const std::vector<Object*>& roots, Vec2 window) const {
    std::vector<UiElement> out;
    const float s = canvas_scale(window);
    const UiRect safe = insets_.safe_area(window);
    // The canvas takes the shape of the safe area, not of the reference: 2400x1080 at scale 1.5 is
    // 1600x720 units.
    const UiRect canvas{{0, 0}, safe.size() / s};
    const Affine to_window{{s, s}, safe.min};
    std::vector<std::pair<std::size_t, std::size_t>> unmarked;
    for (Object* r : roots)
        if (r) walk(*r, false, false, canvas, to_window, window, out, unmarked);
    if (insets_.keep_clear.empty()) return out;
    // A panel under another's shade over the whole canvas is out of the player's reach: it keeps
    // its place rather than being rearranged behind the shade.
    std::size_t shade = 0;
    // No break here: the last match is the topmost shade. With none, the index stays 0 and no
    // panel is skipped below.
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto* img = out[i].object->get_component<Image>();
        const Vec2 size = out[i].rect.size();
        if (img && img->enabled() && img->color.a >= 0.5f && out[i].rect.inside(safe, 1) &&
            size.x >= safe.size().x - 2 && size.y >= safe.size().y - 2)
            shade = i;
    }
    // A panel moves if it starts at or after the shade or contains it. With the shade at 5, the
    // range [2, 5) stays put while [4, 9) moves.
    for (const auto& [first, end] : unmarked)
        if (first >= shade || shade < end) move_aside(nullptr, window, first, end, out);
    return out;
}

void UiLayout::walk(Object& o, bool in_canvas, bool top_level, const UiRect& parent_local,
                    const Affine& parent, Vec2 window, std::vector<UiElement>& out,
                    std::vector<std::pair<std::size_t, std::size_t>>& unmarked) const {
    // Returning here drops the whole subtree, so children of a hidden object are never laid out.
    if (!o.active_in_hierarchy() || o.destroy_pending()) return;
    const bool canvas_root = !in_canvas;
    UiRect local = parent_local;
    Affine aff = parent;
    const auto* rt = o.get_component<RectTransform>();
    if (rt && rt->enabled()) {
        if (in_canvas) local = place(parent_local, *rt);
        const Vec2 pivot_at = local.min + local.size() * rt->pivot;
        const Vec3 ls = o.transform().local_scale();
        const Vec2 own{ls.x, ls.y};
        aff.scale = parent.scale * own;
        // Keeps the pivot fixed while scaling: with the pivot at 100 and a scale of 0.5, 100 maps
        // to 100 and 0 maps to 50 in the parent's space.
        aff.offset = parent.apply(pivot_at - pivot_at * own);
        UiElement e;
        e.object = &o;
        const Vec2 a = aff.apply(local.min), b = aff.apply(local.max);
        // A negative scale swaps the corners, so they are sorted again.
        e.rect = {glm::min(a, b), glm::max(a, b)};
        e.scale = std::abs(aff.scale.y);
        out.push_back(e);
        in_canvas = true;
    }
    // With an enabled RectTransform the object's own element is at first - 1, and after the loop
    // everything from there to the end of the list is that element and its shown descendants.
    const std::size_t first = out.size();
    // An object without a RectTransform inside a canvas passes its parent's rectangle on. The
    // children of a canvas are its panels.
    for (auto& ch : o.children())
        walk(*ch, in_canvas, canvas_root && in_canvas, local, aff, window, out, unmarked);
    if (insets_.keep_clear.empty() || !rt || !rt->enabled()) return;
    // Children have been walked by now, so a nested marked panel has already moved and this one
    // measures its new place.
    const auto* aside = o.get_component<AdAside>();
    if (aside && aside->enabled())
        move_aside(aside, window, first - 1, out.size(), out);
    else if (top_level)
        unmarked.emplace_back(first - 1, out.size());
}

void UiLayout::move_aside(const AdAside* aside, Vec2 window, std::size_t first, std::size_t end,
                          std::vector<UiElement>& out) const {
    const UiRect safe = insets_.safe_area(window);
    // What spans the canvas is a backdrop (a shade, a group of rows): it stays, what lies on it
    // moves.
    auto backdrop = [&](const UiElement& e) {
        // The same test is used for measuring and for moving, so a backdrop neither widens the
        // content box nor shifts with it.
        const Vec2 s = e.rect.size();
        return s.x >= safe.size().x * 0.9f && s.y >= safe.size().y * 0.9f;
    };
    bool any = false;
    UiRect content;
    for (std::size_t i = first; i < end; ++i) {
        if (backdrop(out[i])) continue;
        const UiRect& r = out[i].rect;
        content = any ? UiRect{glm::min(content.min, r.min), glm::max(content.max, r.max)} : r;
        any = true;
    }
    if (!any) return;
    bool covered = false;
    // The box around all the content is tested, so an ad lying in a gap between two elements also
    // counts as covering the panel.
    for (const UiRect& ad : insets_.keep_clear) covered = covered || content.overlaps(ad);
    if (!covered) return;

    // The free parts of the canvas: beside and below or above each ad, clear of every other.
    const float margin =
        std::max(0.f, aside ? aside->margin : AdAside::kMargin) * canvas_scale(window);
    std::vector<UiRect> free;
    for (const UiRect& ad : insets_.keep_clear) {
        // Left, right, below and above, each running the full height or width of the safe area.
        // For a safe area of 1920x1080 and an ad of 600x500 in the top right corner, the left part
        // is 1320x1080, the one below 1920x580, and the other two are empty.
        const UiRect parts[] = {{safe.min, {ad.min.x, safe.max.y}},
                                {{ad.max.x, safe.min.y}, safe.max},
                                {safe.min, {safe.max.x, ad.min.y}},
                                {{safe.min.x, ad.max.y}, safe.max}};
        for (const UiRect& p : parts) {
            bool clear = true;
            // The ad itself is among these, but a shared edge does not count as an overlap.
            for (const UiRect& other : insets_.keep_clear) clear = clear && !p.overlaps(other);
            const UiRect inner{p.min + Vec2{margin, margin}, p.max - Vec2{margin, margin}};
            if (clear && inner.size().x > 0 && inner.size().y > 0) free.push_back(inner);
        }
    }
    const Vec2 csize = glm::max(content.size(), Vec2{1, 1});
    // The part that keeps the panel largest; of equals, the one it moves least to reach. A
    // marked panel sits in that part where its mark says; any other moves only as far as it
    // must, so a corner button stays by its corner.
    float best = 0, best_move = 0;
    Vec2 at{0, 0};
    for (const UiRect& f : free) {
        // Capped at 1, so a panel is never enlarged. With a margin of 24 in the example above, a
        // 900x700 panel fits the left part at 1 and the lower one at 532 / 700 = 0.76, so it goes
        // left.
        const float fit = std::min({1.f, f.size().x / csize.x, f.size().y / csize.y});
        const Vec2 size = content.size() * fit;
        const Vec2 place =
            aside ? f.min + (f.size() - size) * glm::clamp(aside->align, Vec2{0, 0}, Vec2{1, 1})
                  : glm::clamp(content.min, f.min, f.max - size);
        const float move = glm::length(place - content.min);
        // The tolerance treats fits that differ only by rounding as equal, leaving the choice to
        // the shorter move.
        if (fit > best + 1e-4f || (fit > best - 1e-4f && move < best_move))
            best = fit, best_move = move, at = place;
    }
    // With no free part the panel stays where it was, under the ad.
    if (best <= 0) return;
    for (std::size_t i = first; i < end; ++i) {
        UiElement& e = out[i];
        if (backdrop(e)) continue;
        // Offsets from the content corner shrink by one common factor, so the arrangement is kept:
        // at 0.5, an element 100 from the old corner ends up 50 from the new one.
        e.rect = {at + (e.rect.min - content.min) * best, at + (e.rect.max - content.min) * best};
        e.scale *= best;
        e.fit *= best;
    }
}

}  // namespace qv
