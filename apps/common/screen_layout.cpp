#include "apps/common/screen_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui.h"
#include "platform/ads/local_ad_sdk.h"
#include "platform/local/local_services.h"

namespace qv::app {

namespace {

using platform::AdPosition;
using platform::AdSlot;

constexpr Vec2 kReference{1280, 720};

UiRect place_view(AdPosition pos, Vec2 window, Vec2 size) {
    float x = (window.x - size.x) * 0.5f, y = (window.y - size.y) * 0.5f;
    switch (pos) {
        case AdPosition::Top:
            y = window.y - size.y;
            break;
        case AdPosition::Bottom:
            y = 0;
            break;
        case AdPosition::TopLeft:
            x = 0, y = window.y - size.y;
            break;
        case AdPosition::TopRight:
            x = window.x - size.x, y = window.y - size.y;
            break;
        case AdPosition::BottomLeft:
            x = 0, y = 0;
            break;
        case AdPosition::BottomRight:
            x = window.x - size.x, y = 0;
            break;
        case AdPosition::Center:
            break;
    }
    return {{x, y}, {x + size.x, y + size.y}};
}

std::string rect_text(const UiRect& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.0f,%.0f %.0f,%.0f)", r.min.x, r.min.y, r.max.x, r.max.y);
    return buf;
}

// A shown text with something in it, which the player is meant to read; an empty label is
// decoration.
bool readable(const Object& o) {
    if (auto* t = o.get_component<Text>(); t && t->enabled() && !t->text.empty() && t->color.a > 0)
        return true;
    if (auto* r = o.get_component<RichText>(); r && r->enabled() && !r->text.empty()) return true;
    return false;
}

// Something drawn: a picture that is not clear, or a text.
bool draws(const Object& o) {
    const auto* img = o.get_component<Image>();
    return (img && img->enabled() && img->color.a > 0) || readable(o);
}

bool is_under(const Object* o, const Object* ancestor) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// Whether something opaque drawn after element i, and not part of it, covers it whole: a panel
// shown over another (the pause menu's settings over its buttons), so a tap meets the panel.
bool covered(const std::vector<UiElement>& elements, std::size_t i) {
    for (std::size_t k = i + 1; k < elements.size(); ++k) {
        const auto* img = elements[k].object->get_component<Image>();
        if (img && img->enabled() && img->color.a >= 0.5f &&
            elements[i].rect.inside(elements[k].rect, 0.5f) &&
            !is_under(elements[k].object, elements[i].object))
            return true;
    }
    return false;
}

// The gap between two rectangles along the axis they are apart on, 0 when they meet.
float gap_between(const UiRect& a, const UiRect& b) {
    const float gx = std::max({0.f, b.min.x - a.max.x, a.min.x - b.max.x});
    const float gy = std::max({0.f, b.min.y - a.max.y, a.min.y - b.max.y});
    return std::max(gx, gy);
}

// One inside the other: a button nested in another, or one of two faces a panel shows in turn
// (the gear's Drive and Reverse, the wheel and the arrows), which a check of content as authored
// sees together.
bool nested(const UiRect& a, const UiRect& b) {
    return a.inside(b, 0.5f) || b.inside(a, 0.5f);
}

// A panel on its way in or out is scaled; it is judged once it has settled.
bool settled(const UiElement& e, float canvas) {
    return std::abs(e.scale - canvas * e.fit) <= canvas * e.fit * 0.01f;
}

// A mostly opaque picture over the whole canvas: a panel's shade.
bool shades(const UiElement& e, const UiRect& safe) {
    const auto* img = e.object->get_component<Image>();
    return img && img->enabled() && img->color.a >= 0.5f && e.rect.inside(safe, 1) &&
           e.rect.size().x >= safe.size().x - 2 && e.rect.size().y >= safe.size().y - 2;
}

}  // namespace

ScreenLayout ScreenLayout::from_settings(const Runtime& rt) {
    return from_settings(rt.settings());
}

ScreenLayout ScreenLayout::from_settings(const nlohmann::json& settings) {
    // The ad SDK's own screen, as its declaration reads it (a bad value is reported at start).
    const auto ads = platform::LocalAdNetwork::settings_table().read({settings, {}}, nullptr);
    return ScreenLayout(static_cast<float>(ads.screen_width), ads.screen_height);
}

AdOnScreen ScreenLayout::bottom_banner(Vec2 window) const {
    const platform::AdSize size =
        platform::LocalAdSdk::adaptive_size(static_cast<int>(dp_width_), dp_height_);
    const float dp = window.x / std::max(1.f, dp_width_);
    const Vec2 px = glm::min(
        Vec2{static_cast<float>(size.width), static_cast<float>(size.height)} * dp, window);
    return {platform::AdSlot::Banner, place_view(AdPosition::Bottom, window, px)};
}

std::vector<AdOnScreen> ScreenLayout::ads(const platform::LocalServices& s, Vec2 window) const {
    std::vector<AdOnScreen> out;
    const float dp = window.x / std::max(1.f, dp_width_);
    for (const auto& v : s.visible_ad_views()) {
        if (!v.visible || !v.loaded) continue;
        Vec2 size{static_cast<float>(v.size.width) * dp, static_cast<float>(v.size.height) * dp};
        if (size.x <= 0 || size.y <= 0) continue;
        size = glm::min(size, window);
        out.push_back({v.slot, place_view(v.position, window, size)});
    }
    return out;
}

ScreenInsets ScreenLayout::insets_around(const std::vector<AdOnScreen>& ads, Vec2 window) {
    ScreenInsets in;
    for (const auto& ad : ads) {
        const UiRect& r = ad.rect;
        const bool touches_left = r.min.x <= 0.5f, touches_right = r.max.x >= window.x - 0.5f;
        const bool touches_bottom = r.min.y <= 0.5f, touches_top = r.max.y >= window.y - 0.5f;
        const bool full_width = touches_left && touches_right;
        const bool full_height = touches_bottom && touches_top;
        if (full_width && full_height) continue;  // full screen: nothing is reached behind it
        if (full_width) {
            // A banner: its strip along the edge it is anchored to.
            if (touches_bottom)
                in.bottom = std::max(in.bottom, r.max.y);
            else if (touches_top)
                in.top = std::max(in.top, window.y - r.min.y);
            else
                in.keep_clear.push_back(r);
        } else if (full_height) {
            if (touches_left)
                in.left = std::max(in.left, r.max.x);
            else if (touches_right)
                in.right = std::max(in.right, window.x - r.min.x);
            else
                in.keep_clear.push_back(r);
        } else {
            // A view in a corner covers a part of the canvas only: the panels shown with it
            // move aside, the rest of the interface keeps its size.
            in.keep_clear.push_back(r);
        }
    }
    return in;
}

UiLayout ScreenLayout::canvas_for(const std::vector<AdOnScreen>& shown, Vec2 window) const {
    UiLayout l(kReference);
    if (reserve_) l.set_insets(insets_around(shown, window));
    return l;
}

std::vector<UiElement> ScreenLayout::layout(Runtime& rt, const platform::LocalServices& s,
                                            Vec2 window) const {
    return canvas_for(ads(s, window), window).layout(rt.roots(), window);
}

bool ScreenLayout::target(const Object& o) const {
    const auto* b = o.get_component<Button>();
    return b && b->enabled() && (b->interactable || closed_buttons_);
}

std::vector<std::string> ScreenLayout::faults(Runtime& rt, const platform::LocalServices& s,
                                              Vec2 window) const {
    std::vector<std::string> out;
    if (modal_up(s)) return out;
    for (const ScreenFault& f : check(rt.roots(), ads(s, window), window)) out.push_back(f.text());
    return out;
}

std::vector<ScreenFault> ScreenLayout::check(const std::vector<Object*>& roots,
                                             const std::vector<AdOnScreen>& shown,
                                             Vec2 window) const {
    std::vector<ScreenFault> out;
    const UiLayout l = canvas_for(shown, window);
    const float canvas = l.canvas_scale(window);
    const UiRect screen{{0, 0}, window};
    const auto elements = l.layout(roots, window);
    // What lies under a shown panel that shades the whole canvas can be neither tapped (the
    // shade takes the touch) nor read; only what is drawn from the topmost shade on counts.
    const UiRect safe = l.insets().safe_area(window);
    std::size_t from = 0;
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (shades(elements[i], safe)) from = i;
    for (std::size_t i = from; i < elements.size(); ++i) {
        const UiElement& e = elements[i];
        if (!target(*e.object) && !readable(*e.object)) continue;
        const Vec2 size = e.rect.size();
        if (size.x < 1 || size.y < 1) continue;
        if (!settled(e, canvas)) continue;
        std::string rule;
        if (!e.rect.inside(screen, 1))
            rule = "off the screen";
        else
            for (const auto& ad : shown)
                if (e.rect.overlaps(ad.rect, 1)) {
                    rule = ad.slot == platform::AdSlot::Rectangle ? "under the rectangle"
                                                                  : "under the banner";
                    break;
                }
        if (!rule.empty())
            out.push_back({e.object->path(), rule, rule + " " + rect_text(e.rect)});
    }
    thumb_faults(elements, from, window, canvas, out);
    target_faults(elements, from, window, canvas, out);
    centre_faults(l, elements, from, window, out);
    return out;
}

void ScreenLayout::thumb_faults(const std::vector<UiElement>& elements, std::size_t from,
                                Vec2 window, float canvas, std::vector<ScreenFault>& out) const {
    const float dp = window.x / std::max(1.f, dp_width_);  // window pixels per dp
    std::vector<const UiElement*> controls;
    for (std::size_t i = from; i < elements.size(); ++i) {
        const UiElement& e = elements[i];
        const bool control = e.object->get_component<DrivingControl>() != nullptr;
        const bool thumb = control || e.object->get_component<ThumbTile>();
        // Every other button is a finger's; a thumb's control that shows only a text counts too.
        if ((!target(*e.object) && (!thumb || !readable(*e.object))) || !settled(e, canvas))
            continue;
        if (control) controls.push_back(&e);
        const float least = thumb ? DrivingControl::kSide : kFingerSide;
        const char* who = thumb ? "thumb" : "finger";
        const Vec2 side = e.rect.size() / dp;
        if (side.x + 0.5f < least || side.y + 0.5f < least) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%.0fx%.0f dp, under a %s's %.0f", side.x, side.y, who,
                          least);
            out.push_back({e.object->path(), std::string("under a ") + who + "'s size", buf});
        }
    }
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const UiRect &a = controls[i]->rect, &b = controls[j]->rect;
            const float gap = gap_between(a, b) / dp;
            if (gap + 0.5f >= DrivingControl::kGap || nested(a, b)) continue;
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.0f dp from ", gap);
            const std::string other = controls[j]->object->path();
            out.push_back({controls[i]->object->path(), "too near " + other,
                           buf + other + ", under " +
                               std::to_string(static_cast<int>(DrivingControl::kGap))});
        }
}

void ScreenLayout::target_faults(const std::vector<UiElement>& elements, std::size_t from,
                                 Vec2 window, float canvas, std::vector<ScreenFault>& out) const {
    const float dp = window.x / std::max(1.f, dp_width_);
    std::vector<const UiElement*> targets;
    for (std::size_t i = from; i < elements.size(); ++i)
        if (const UiElement& e = elements[i]; target(*e.object) && e.rect.size().x >= 1 &&
                                              e.rect.size().y >= 1 && !covered(elements, i))
            targets.push_back(&e);
    for (std::size_t i = 0; i < targets.size(); ++i)
        for (std::size_t j = i + 1; j < targets.size(); ++j) {
            const Object &oa = *targets[i]->object, &ob = *targets[j]->object;
            // Two driving controls are the thumb rule's.
            if (oa.get_component<DrivingControl>() && ob.get_component<DrivingControl>()) continue;
            const UiRect &a = targets[i]->rect, &b = targets[j]->rect;
            if (nested(a, b)) continue;
            const std::string other = ob.path();
            if (a.overlaps(b, 0.5f)) {
                out.push_back({oa.path(), "overlaps " + other, "overlaps " + other});
                continue;
            }
            const bool tiles = oa.get_component<ThumbTile>() && ob.get_component<ThumbTile>() &&
                               oa.parent() == ob.parent();
            // A page on its way in is scaled down, its buttons nearer than they will stand.
            const float gap = gap_between(a, b) / dp;
            if (tiles || gap + 0.5f >= kTargetGap || !settled(*targets[i], canvas) ||
                !settled(*targets[j], canvas))
                continue;
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.0f dp from ", gap);
            out.push_back({oa.path(), "too near " + other,
                           buf + other + ", under " + std::to_string(static_cast<int>(kTargetGap))});
        }
}

void ScreenLayout::centre_faults(const UiLayout& l, const std::vector<UiElement>& elements,
                                 std::size_t from, Vec2 window,
                                 std::vector<ScreenFault>& out) const {
    // Beside an ad the content sits in the free part, where the mark puts it.
    if (!l.insets().keep_clear.empty()) return;
    const float dp = window.x / std::max(1.f, dp_width_);
    const UiRect safe = l.insets().safe_area(window);
    const float canvas = l.canvas_scale(window);
    constexpr float kSlack = 8;  // dp
    for (std::size_t i = from; i < elements.size(); ++i) {
        const UiElement& panel = elements[i];
        const auto* aside = panel.object->get_component<AdAside>();
        if (!aside || !aside->enabled() || std::abs(aside->align.x - 0.5f) > 0.01f) continue;
        if (std::abs(panel.scale - canvas) > canvas * 0.01f) continue;
        // Its content as the mark moves it: what it draws or holds, less what spans the canvas.
        bool any = false;
        UiRect content;
        for (std::size_t j = i; j < elements.size() && is_under(elements[j].object, panel.object);
             ++j) {
            const UiElement& e = elements[j];
            const Vec2 size = e.rect.size();
            if ((size.x >= safe.size().x * 0.9f && size.y >= safe.size().y * 0.9f) ||
                (!draws(*e.object) && !target(*e.object)))
                continue;
            content =
                any ? UiRect{glm::min(content.min, e.rect.min), glm::max(content.max, e.rect.max)}
                    : e.rect;
            any = true;
        }
        if (!any) continue;
        const float off = ((content.min.x + content.max.x) - (safe.min.x + safe.max.x)) * 0.5f / dp;
        if (std::abs(off) <= kSlack) continue;
        char buf[96];
        std::snprintf(buf, sizeof buf, "content %.0f dp %s of the centre", std::abs(off),
                      off < 0 ? "left" : "right");
        out.push_back({panel.object->path(), "off centre", buf});
    }
}

std::vector<Object*> ScreenLayout::shades_after(const std::vector<Object*>& roots, Vec2 window,
                                                const Object& panel) const {
    const UiLayout l = canvas_for({}, window);
    const UiRect safe = l.insets().safe_area(window);
    const auto elements = l.layout(roots, window);
    std::vector<Object*> out;
    bool after = false;
    for (const UiElement& e : elements) {
        if (is_under(e.object, &panel)) {
            after = true;
            continue;
        }
        if (after && !is_under(&panel, e.object) && shades(e, safe)) out.push_back(e.object);
    }
    return out;
}

ScreenLayout::TapReach ScreenLayout::reach(Runtime& rt, const platform::LocalServices& s,
                                           Vec2 window, const Button& button) const {
    const auto shown = ads(s, window);
    const auto elements = canvas_for(shown, window).layout(rt.roots(), window);
    const auto own = std::find_if(elements.begin(), elements.end(), [&](const UiElement& e) {
        return e.object == &button.object();
    });
    if (own == elements.end()) return {std::nullopt, "off the screen"};
    const UiRect screen{{0, 0}, window};
    TapReach out;
    // What covers the first point tried (the centre) is the one named.
    auto cover = [&](std::string what) {
        if (out.cover.empty()) out.cover = std::move(what);
    };
    for (float f : {0.5f, 0.1f, 0.3f, 0.7f, 0.9f})
        for (float g : {0.5f, 0.1f, 0.3f, 0.7f, 0.9f}) {
            const Vec2 p = glm::mix(own->rect.min, own->rect.max, Vec2{g, f});
            if (!screen.contains(p)) {
                cover("off the screen");
                continue;
            }
            const auto ad = std::find_if(shown.begin(), shown.end(),
                                         [&](const AdOnScreen& a) { return a.rect.contains(p); });
            if (ad != shown.end()) {
                cover(ad->slot == AdSlot::Rectangle ? "under the rectangle" : "under the banner");
                continue;
            }
            const UiHit hit = hit_test(elements, p);
            if (hit.button == &button) return {p, ""};
            cover(hit.by ? "under " + hit.by->object->path() : "on nothing that takes taps");
        }
    return out;
}

bool modal_up(const platform::LocalServices& s) {
    return !modal_name(s).empty();
}

std::string modal_name(const platform::LocalServices& s) {
    if (s.full_screen_ad()) return "the full-screen ad";
    if (s.consent_form_up()) return "the consent form";
    if (s.calendar_up()) return "the reward calendar";
    if (s.rate_prompt_up()) return "the rate prompt";
    return "";
}

}  // namespace qv::app
