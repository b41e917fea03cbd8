#include "apps/common/screen_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui.h"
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

// A control or a text the player is meant to reach or read; an empty label or a dead button is
// decoration.
bool matters(const Object& o) {
    if (auto* b = o.get_component<Button>(); b && b->enabled() && b->interactable) return true;
    if (auto* t = o.get_component<Text>(); t && t->enabled() && !t->text.empty() && t->color.a > 0)
        return true;
    if (auto* r = o.get_component<RichText>(); r && r->enabled() && !r->text.empty()) return true;
    return false;
}

// A mostly opaque picture over the whole canvas: a panel's shade.
bool shades(const UiElement& e, const UiRect& safe) {
    const auto* img = e.object->get_component<Image>();
    return img && img->enabled() && img->color.a >= 0.5f && e.rect.inside(safe, 1) &&
           e.rect.size().x >= safe.size().x - 2 && e.rect.size().y >= safe.size().y - 2;
}

}  // namespace

ScreenLayout ScreenLayout::from_settings(const Runtime& rt) {
    // The ad SDK's own screen, as its declaration reads it (a bad value is reported at start).
    const auto ads = platform::LocalAdNetwork::settings_table().read({rt.settings(), {}}, nullptr);
    return ScreenLayout(static_cast<float>(ads.screen_width));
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

std::vector<std::string> ScreenLayout::faults(Runtime& rt, const platform::LocalServices& s,
                                              Vec2 window) const {
    std::vector<std::string> out;
    if (modal_up(s)) return out;
    const auto shown = ads(s, window);
    const UiLayout l = canvas_for(shown, window);
    const float canvas = l.canvas_scale(window);
    const UiRect screen{{0, 0}, window};
    const auto elements = l.layout(rt.roots(), window);
    // What lies under a shown panel that shades the whole canvas can be neither tapped (the
    // shade takes the touch) nor read; only what is drawn from the topmost shade on counts.
    const UiRect safe = l.insets().safe_area(window);
    std::size_t from = 0;
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (shades(elements[i], safe)) from = i;
    for (std::size_t i = from; i < elements.size(); ++i) {
        const UiElement& e = elements[i];
        if (!matters(*e.object)) continue;
        const Vec2 size = e.rect.size();
        if (size.x < 1 || size.y < 1) continue;
        // A panel on its way in or out is scaled; it is judged once it has settled.
        if (std::abs(e.scale - canvas * e.fit) > canvas * e.fit * 0.01f) continue;
        std::string what;
        if (!e.rect.inside(screen, 1))
            what = "off the screen";
        else
            for (const auto& ad : shown)
                if (e.rect.overlaps(ad.rect, 1)) {
                    what = ad.slot == platform::AdSlot::Rectangle ? "under the rectangle"
                                                                  : "under the banner";
                    break;
                }
        if (!what.empty()) out.push_back(e.object->path() + ": " + what + " " + rect_text(e.rect));
    }
    thumb_faults(elements, from, window, out);
    return out;
}

void ScreenLayout::thumb_faults(const std::vector<UiElement>& elements, std::size_t from,
                                Vec2 window, std::vector<std::string>& out) const {
    const float dp = window.x / std::max(1.f, dp_width_);  // window pixels per dp
    std::vector<const UiElement*> controls;
    for (std::size_t i = from; i < elements.size(); ++i) {
        const UiElement& e = elements[i];
        const bool control = e.object->get_component<DrivingControl>() != nullptr;
        if ((!control && !e.object->get_component<ThumbTile>()) || !matters(*e.object)) continue;
        if (control) controls.push_back(&e);
        const Vec2 side = e.rect.size() / dp;
        if (side.x + 0.5f < DrivingControl::kSide || side.y + 0.5f < DrivingControl::kSide) {
            char buf[96];
            std::snprintf(buf, sizeof buf, ": %.0fx%.0f dp, under a thumb's %.0f", side.x, side.y,
                          DrivingControl::kSide);
            out.push_back(e.object->path() + buf);
        }
    }
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const UiRect &a = controls[i]->rect, &b = controls[j]->rect;
            const float gx = std::max({0.f, b.min.x - a.max.x, a.min.x - b.max.x});
            const float gy = std::max({0.f, b.min.y - a.max.y, a.min.y - b.max.y});
            const float gap = std::max(gx, gy) / dp;
            if (gap + 0.5f >= DrivingControl::kGap) continue;
            char buf[64];
            std::snprintf(buf, sizeof buf, ": %.0f dp from ", gap);
            out.push_back(controls[i]->object->path() + buf + controls[j]->object->path() +
                          ", under " + std::to_string(static_cast<int>(DrivingControl::kGap)));
        }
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
