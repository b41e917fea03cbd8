#include "engine/ui/ui_layout.h"

#include <algorithm>

#include "engine/scene/object.h"
#include "engine/ui/ui.h"

namespace qv {

float UiLayout::canvas_scale(Vec2 window) const {
    if (reference_.x <= 0 || reference_.y <= 0) return 1;
    const Vec2 safe = insets_.safe_area(window).size();
    return std::max(1e-3f, std::min(safe.x / reference_.x, safe.y / reference_.y));
}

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
    const UiRect canvas{{0, 0}, safe.size() / s};
    const Affine to_window{{s, s}, safe.min};
    for (Object* r : roots)
        if (r) walk(*r, false, canvas, to_window, out);
    return out;
}

void UiLayout::walk(Object& o, bool in_canvas, const UiRect& parent_local, const Affine& parent,
                    std::vector<UiElement>& out) const {
    if (!o.active_in_hierarchy() || o.destroy_pending()) return;
    UiRect local = parent_local;
    Affine aff = parent;
    const auto* rt = o.get_component<RectTransform>();
    if (rt && rt->enabled()) {
        if (in_canvas) local = place(parent_local, *rt);
        const Vec2 pivot_at = local.min + local.size() * rt->pivot;
        const Vec3 ls = o.transform().local_scale();
        const Vec2 own{ls.x, ls.y};
        aff.scale = parent.scale * own;
        aff.offset = parent.apply(pivot_at - pivot_at * own);
        UiElement e;
        e.object = &o;
        const Vec2 a = aff.apply(local.min), b = aff.apply(local.max);
        e.rect = {glm::min(a, b), glm::max(a, b)};
        e.scale = std::abs(aff.scale.y);
        out.push_back(e);
        in_canvas = true;
    }
    // An object without a RectTransform inside a canvas passes its parent's rectangle on.
    for (auto& ch : o.children()) walk(*ch, in_canvas, local, aff, out);
}

}  // namespace qv
