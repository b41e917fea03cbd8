#include "apps/window/ui_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"

namespace qv::window {

namespace {

// The usual tints of a button's own image.
constexpr Color kPressedTint{0.78f, 0.78f, 0.78f, 1};
constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};

Color times(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

template <class T>
T* shown(const Object& o) {
    auto* c = o.get_component<T>();
    return c && c->enabled() ? c : nullptr;
}

}  // namespace

void UiRenderer::draw(Runtime& rt, Vec2 window) {
    elements_ = layout_.layout(rt.roots(), window);
    scale_ = layout_.canvas_scale(window);
    drawn_texts_.clear();
    batch_.begin(window);
    for (const auto& e : elements_) draw_element(e);
    batch_.end();
}

void UiRenderer::draw_element(const UiElement& e) {
    const Object& o = *e.object;
    if (auto* img = shown<Image>(o)) {
        Color c = img->color;
        if (img->sprite) c = times(c, img->sprite->color);
        if (auto* b = shown<Button>(o)) {
            if (!b->interactable)
                c = times(c, kDisabledTint);
            else if (pressed_.lock().get() == b)
                c = times(c, kPressedTint);
        }
        UiRect r = e.rect;
        const float fill = std::clamp(img->fillAmount, 0.f, 1.f);
        r.max.x = r.min.x + r.size().x * fill;
        batch_.rect(r, c);
    }
    if (auto* t = shown<Text>(o)) {
        const int px = static_cast<int>(std::lround(static_cast<float>(t->fontSize) * e.scale));
        const int wrap = static_cast<int>(std::max(0.f, e.rect.size().x));
        if (const auto* pic = texts_.get(t->text, px, wrap)) {
            const float w = static_cast<float>(pic->width), h = static_cast<float>(pic->height);
            float x = e.rect.min.x + (e.rect.size().x - w) * 0.5f;
            if (t->alignment == "left") x = e.rect.min.x;
            if (t->alignment == "right") x = e.rect.max.x - w;
            const float y = e.rect.min.y + (e.rect.size().y - h) * 0.5f;
            const UiRect r{{std::round(x), std::round(y)}, {std::round(x) + w, std::round(y) + h}};
            batch_.image(r, pic->texture, t->color);
            drawn_texts_.push_back({t->text, r});
        }
    }
}

void UiRenderer::set_pressed(Button* b) {
    pressed_ = b ? b->weak_from_this() : std::weak_ptr<Component>();
}

Button* UiRenderer::button_at(const std::vector<UiElement>& elements, Vec2 p) {
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        const Object& o = *it->object;
        if (!it->rect.contains(p)) continue;
        auto* img = shown<Image>(o);
        auto* text = shown<Text>(o);
        auto* own = shown<Button>(o);
        const bool graphic = (img && img->color.a > 0) || (text && !text->text.empty());
        if (!graphic && !own) continue;
        for (const Object* a = &o; a; a = a->parent())
            if (auto* b = shown<Button>(*a)) return b->interactable ? b : nullptr;
        if (graphic) return nullptr;
    }
    return nullptr;
}

}  // namespace qv::window
