#include "apps/window/service_overlays.h"

#include <algorithm>
#include <cmath>

#include "apps/common/screen_layout.h"
#include "platform/local/local_services.h"

namespace qv::window {

namespace {

using platform::AdSlot;
using platform::FullScreenKind;

constexpr Color kAdFill{0.96f, 0.96f, 0.9f, 1};
constexpr Color kAdEdge{0.2f, 0.45f, 0.85f, 1};
constexpr Color kInk{0.1f, 0.1f, 0.12f, 1};
// The one colour here with alpha below 1: the consent, calendar and rate screens lay it over the
// whole window, whereas a full-screen ad uses an opaque fill.
constexpr Color kShade{0, 0, 0, 0.6f};
constexpr Color kPanel{0.97f, 0.97f, 0.98f, 1};
constexpr Color kGo{0.2f, 0.6f, 0.3f, 1};
constexpr Color kStop{0.55f, 0.55f, 0.6f, 1};
constexpr Color kGold{0.95f, 0.75f, 0.2f, 1};

// Splits the leftover space evenly on both sides: a 720 x 400 card in a 1920 x 1080 window runs
// from (600, 340) to (1320, 740). A size larger than the window gives a negative min, so the card
// overhangs equally at both edges.
UiRect centered(Vec2 window, Vec2 size) {
    const Vec2 min = (window - size) * 0.5f;
    return {min, min + size};
}

// Picks the kinds that get the countdown note; the others just say how to close.
bool rewarded(FullScreenKind k) {
    return k == FullScreenKind::RewardedVideo || k == FullScreenKind::RewardedInterstitial;
}

std::string kind_title(FullScreenKind k) {
    switch (k) {
        case FullScreenKind::Interstitial:
            return "Test interstitial ad";
        case FullScreenKind::BannerLanding:
            return "Advertiser's page";
        case FullScreenKind::AppOpen:
            return "App-open ad";
        case FullScreenKind::RewardedVideo:
            return "Rewarded video";
        case FullScreenKind::RewardedInterstitial:
            return "Rewarded interstitial";
    }
    // Reached for a value outside the listed cases. The switch has no default, so a compiler can
    // warn when a new kind is left out.
    return "Ad";
}

}  // namespace

void ServiceOverlays::label(const std::string& text, const UiRect& r, int px, const Color& c,
                            bool bold) {
    // The rectangle's width is the layout's width limit, its height is not: text taller than the
    // rectangle spills out equally above and below. Without a layout nothing is drawn.
    const auto laid = texts_.layout(text, px, static_cast<int>(r.size().x), bold);
    if (!laid) return;
    // Rounded to whole pixels, so centring does not leave the text at a fractional position.
    const float x = std::round(r.min.x + (r.size().x - laid->width) * 0.5f);
    const float y = std::round(r.min.y + (r.size().y - laid->height) * 0.5f);
    TextCache::draw(batch_, *laid, {x, y + laid->height}, c, 0.5f);
}

void ServiceOverlays::button(const UiRect& r, const std::string& text, int px, const Color& fill,
                             std::function<void(platform::LocalServices&)> press) {
    batch_.rect(r, fill);
    label(text, r, px, {1, 1, 1, 1}, true);
    // The same rectangle that was painted is recorded for tap(), so what is seen and what can be
    // pressed stay in step. Anything drawn without such an entry cannot be pressed.
    controls_.push_back({r, std::move(press), text});
}

void ServiceOverlays::draw_banners(platform::LocalServices& s, Vec2 window) {
    // Window pixels per density-independent pixel: a 1080-pixel window with a dp_width_ of 360
    // gives 3, hence 42-pixel text on a banner and 54 on a rectangle. The lower bound of 1 keeps a
    // zero width from dividing.
    const float dp = window.x / std::max(1.f, dp_width_);
    for (const auto& v : app::ScreenLayout(dp_width_).ads(s, window)) {
        const UiRect r = v.rect;
        batch_.rect(r, kAdFill);
        batch_.outline(r, std::max(1.f, 2 * dp), kAdEdge);
        const bool rect = v.slot == AdSlot::Rectangle;
        const int px = static_cast<int>(std::max(9.f, (rect ? 18.f : 14.f) * dp));
        UiRect top = r, bottom = r;
        top.min.y = r.min.y + r.size().y * 0.45f;
        bottom.max.y = top.min.y;
        label(rect ? "Test Ad  300 x 250" : "Test Ad  banner", top, px, kInk, true);
        // The second line is two thirds of the first, 28 pixels for 42, but not below 8.
        label(rect ? "medium rectangle" : "adaptive banner", bottom, std::max(8, px * 2 / 3),
              {0.35f, 0.35f, 0.4f, 1});
        // Kept apart from controls_ because a banner has no action; tap() just reports it as
        // taken.
        banners_.push_back(r);
    }
}

void ServiceOverlays::draw_full_screen(platform::LocalServices& s, Vec2 window, float k,
                                       double now) {
    const auto kind = s.full_screen_ad();
    if (!kind) return;
    // The countdown starts on the first frame that shows this kind, and later frames keep that
    // start. draw() resets shown_kind_ once no ad is up, so a later ad of the same kind counts
    // from the beginning again.
    if (shown_kind_ != static_cast<int>(*kind)) {
        shown_kind_ = static_cast<int>(*kind);
        shown_since_ = now;
    }
    modal_ = true;
    batch_.rect({{0, 0}, window}, {0.08f, 0.1f, 0.16f, 1});
    const UiRect card = centered(window, {window.x * 0.7f, window.y * 0.6f});
    batch_.rect(card, {0.18f, 0.36f, 0.7f, 1});
    UiRect title = card;
    title.min.y = card.min.y + card.size().y * 0.55f;
    label(kind_title(*kind), title, static_cast<int>(44 * k), {1, 1, 1, 1}, true);
    UiRect sub = card;
    sub.max.y = title.min.y;
    std::string note = "Tap the cross to close";
    if (rewarded(*kind)) {
        // Rounded up, so the note reaches zero only when the time has run out: with 30 seconds to
        // play and 12.4 gone, 17.6 are left and it reads 18.
        const double left = std::ceil(std::max(0.0, ad_seconds_ - (now - shown_since_)));
        // Either the service's own word or the countdown reaching zero switches the note. This
        // changes the text alone; the close button works the same before and after.
        note = s.full_screen_ad_played_through() || left <= 0
                   ? "Reward earned - close to collect"
                   : "Reward in " + std::to_string(static_cast<int>(left)) +
                         " s - closing now gives nothing";
    }
    label(note, sub, static_cast<int>(26 * k), {0.9f, 0.93f, 1, 1});
    const float cs = 64 * k;
    const UiRect close{{window.x - cs - 16 * k, window.y - cs - 16 * k},
                       {window.x - 16 * k, window.y - 16 * k}};
    button(close, "X", static_cast<int>(36 * k), {0.85f, 0.2f, 0.2f, 1},
           [](platform::LocalServices& ls) { ls.close_full_screen_ad(); });
}

void ServiceOverlays::draw_consent(Vec2 window, float k) {
    modal_ = true;
    batch_.rect({{0, 0}, window}, kShade);
    const UiRect card = centered(window, {720 * k, 400 * k});
    batch_.rect(card, kPanel);
    UiRect title{{card.min.x, card.max.y - 110 * k}, card.max};
    label("Your privacy", title, static_cast<int>(40 * k), kInk, true);
    // Fills the space between the buttons, which end 108 * k above the card's bottom, and the
    // title strip, which starts at 290 * k.
    UiRect body{{card.min.x + 40 * k, card.min.y + 130 * k}, {card.max.x - 40 * k, title.min.y}};
    label(
        "We and our partners use your data to show ads that fit you. You can change your "
        "choice later in the settings.",
        body, static_cast<int>(24 * k), {0.25f, 0.25f, 0.3f, 1});
    const Vec2 bs{280 * k, 72 * k};
    const float y = card.min.y + 36 * k;
    button({{card.min.x + 50 * k, y}, {card.min.x + 50 * k + bs.x, y + bs.y}}, "Consent",
           static_cast<int>(28 * k), kGo, [](platform::LocalServices& ls) {
               std::string err;
               ls.local_consent().answer(platform::ConsentAnswer::Obtained, err);
           });
    button({{card.max.x - 50 * k - bs.x, y}, {card.max.x - 50 * k, y + bs.y}}, "Close",
           static_cast<int>(28 * k), kStop, [](platform::LocalServices& ls) {
               std::string err;
               ls.local_consent().answer(platform::ConsentAnswer::Closed, err);
           });
}

void ServiceOverlays::draw_calendar(platform::LocalServices& s, Vec2 window, float k) {
    modal_ = true;
    batch_.rect({{0, 0}, window}, kShade);
    const auto& days = s.local_calendar().days();
    const auto today = s.claimable_day();
    // Up to seven cells, fewer if the calendar has fewer days; an empty one leaves just the title
    // and the Close button.
    const int shown = std::min<int>(7, static_cast<int>(days.size()));
    const float cell = 140 * k, gap = 16 * k;
    // A gap on both sides of every cell: seven cells take 7 * 140 + 8 * 16 = 1108 units of k. The
    // card is at least 600 wide, so a short row needs centring in it below.
    const float width = static_cast<float>(shown) * cell + static_cast<float>(shown + 1) * gap;
    const UiRect card = centered(window, {std::max(width, 600 * k), 380 * k});
    batch_.rect(card, kPanel);
    label("Daily reward", {{card.min.x, card.max.y - 90 * k}, card.max}, static_cast<int>(40 * k),
          kInk, true);
    float x = card.min.x + (card.size().x - width) * 0.5f + gap;
    const float y = card.min.y + 110 * k;
    for (int d = 1; d <= shown; ++d, x += cell + gap) {
        const UiRect r{{x, y}, {x + cell, y + cell * 1.2f}};
        const bool claimable = today && *today == d;
        // With day 3 claimable, days 1 and 2 count as claimed and 4 onwards as still to come. With
        // nothing claimable, every cell is drawn as claimed.
        const bool claimed = today ? d < *today : true;
        const Color fill = claimable ? kGold
                           : claimed ? Color{0.75f, 0.8f, 0.75f, 1}
                                     : Color{0.85f, 0.87f, 0.92f, 1};
        batch_.rect(r, fill);
        if (claimable) batch_.outline(r, 4 * k, {0.8f, 0.4f, 0.05f, 1});
        UiRect top = r, bottom = r;
        top.min.y = r.min.y + r.size().y * 0.55f;
        bottom.max.y = top.min.y;
        UiRect title = top;
        title.min.y = r.max.y - r.size().y * 0.25f;
        label("Day " + std::to_string(d), title, static_cast<int>(24 * k), kInk, true);
        // Each day shows what it gives: coins with their amount, the livery, rims or plates
        // as their picture.
        const auto& day = days[static_cast<std::size_t>(d - 1)];
        UiRect pic{{r.min.x + r.size().x * 0.2f, r.min.y + r.size().y * 0.28f},
                   {r.max.x - r.size().x * 0.2f, title.min.y}};
        const bool coins = day.picture.starts_with("coins");
        const Color tint = coins ? Color{0.95f, 0.72f, 0.12f, 1} : Color{0.2f, 0.35f, 0.75f, 1};
        // False without an icon font or when it could not draw the picture; the text below then
        // gets the lower 55% of the cell instead of the 28% strip under the picture.
        const bool drawn = icons_ && icons_->draw(batch_, day.picture, pic, tint);
        UiRect amount = r;
        amount.max.y = r.min.y + r.size().y * 0.28f;
        const char* what = day.picture == "brazil_skin"    ? "Livery"
                           : day.picture == "rim"          ? "Rims"
                           : day.picture == "number_plate" ? "Plates"
                                                           : nullptr;
        label(what ? std::string(what) : std::to_string(day.reward), drawn ? amount : bottom,
              static_cast<int>(24 * k), {0.3f, 0.25f, 0.1f, 1});
        // Just the claimable cell becomes a control. Taps on the other days fall through to the
        // modal check in tap() and do nothing. The day is captured by value, since the press comes
        // after the loop has ended.
        if (claimable)
            controls_.push_back({r,
                                 [d](platform::LocalServices& ls) {
                                     std::string err;
                                     ls.claim(d, err);
                                 },
                                 "Day " + std::to_string(d)});
    }
    const UiRect close{{card.max.x - 200 * k, card.min.y + 24 * k},
                       {card.max.x - 24 * k, card.min.y + 84 * k}};
    button(close, "Close", static_cast<int>(24 * k), kStop,
           [](platform::LocalServices& ls) { ls.local_calendar().close(); });
}

void ServiceOverlays::draw_rate(Vec2 window, float k) {
    modal_ = true;
    batch_.rect({{0, 0}, window}, kShade);
    const UiRect card = centered(window, {760 * k, 320 * k});
    batch_.rect(card, kPanel);
    label("Enjoying Quorvane? Rate it in the store!",
          {{card.min.x + 30 * k, card.min.y + 140 * k}, {card.max.x - 30 * k, card.max.y}},
          static_cast<int>(30 * k), kInk, true);
    const char* names[3] = {"Rate", "Later", "Never"};
    const platform::RateAnswer answers[3] = {
        platform::RateAnswer::Rate, platform::RateAnswer::Later, platform::RateAnswer::Never};
    // Equal gaps around three buttons: (760 - 600) / 4 = 40, so they start at 40, 280 and 520
    // units of k.
    const float bw = 200 * k, gap = (card.size().x - 3 * bw) / 4;
    for (int i = 0; i < 3; ++i) {
        const float x = card.min.x + gap + static_cast<float>(i) * (bw + gap);
        // Copied for the callback, which outlives both the loop and the answers array. names and
        // answers must keep the same order.
        const auto answer = answers[i];
        button({{x, card.min.y + 40 * k}, {x + bw, card.min.y + 110 * k}}, names[i],
               static_cast<int>(26 * k), i == 0 ? kGo : kStop,
               [answer](platform::LocalServices& ls) {
                   std::string err;
                   ls.local_rate().answer(answer, err);
               });
    }
}

void ServiceOverlays::draw(platform::LocalServices& s, Vec2 window, float ui_scale, double now) {
    controls_.clear();
    banners_.clear();
    modal_ = false;
    // The floor keeps cards and text from shrinking to nothing at a tiny or zero scale.
    const float k = std::max(0.25f, ui_scale);
    batch_.begin(window);
    // Banners come first so that a modal screen is painted over them.
    draw_banners(s, window);
    // One modal at a time, the one that most needs the player first.
    if (s.full_screen_ad())
        draw_full_screen(s, window, k, now);
    else if (s.consent_form_up())
        draw_consent(window, k);
    else if (s.calendar_up())
        draw_calendar(s, window, k);
    else if (s.rate_prompt_up())
        draw_rate(window, k);
    // Done on every frame without an ad, whichever other screen is up, so the next ad restarts its
    // countdown.
    if (!s.full_screen_ad()) shown_kind_.reset();
    batch_.end();
}

bool ServiceOverlays::tap(platform::LocalServices& s, Vec2 p) {
    // Backwards, because later controls are drawn on top: where two overlap, the upper one gets
    // the tap.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
        if (it->rect.contains(p)) {
            // A copy, so the callback stays alive even if pressing it leads to controls_ being
            // rebuilt. Returning right afterwards means the iterator is not used again.
            auto press = it->press;
            press(s);
            return true;
        }
    // Comes after the controls, so their buttons still work, and swallows what missed them before
    // it can reach the game.
    if (modal_) return true;
    return std::any_of(banners_.begin(), banners_.end(),
                       [&](const UiRect& r) { return r.contains(p); });
}

// Must accept the same points as tap(), but presses nothing.
bool ServiceOverlays::takes(Vec2 p) const {
    auto in = [&](const UiRect& r) { return r.contains(p); };
    return modal_ ||
           std::any_of(controls_.begin(), controls_.end(), [&](auto& c) { return in(c.rect); }) ||
           std::any_of(banners_.begin(), banners_.end(), in);
}

// Checks the screens in the same order as draw(), so the key acts on the one being shown. For the
// ad, consent form and rate prompt the result is the service's own, so false can also mean that
// the call did not succeed.
bool ServiceOverlays::back(platform::LocalServices& s) {
    std::string err;
    if (s.full_screen_ad()) return s.close_full_screen_ad();
    if (s.consent_form_up()) return s.local_consent().answer(platform::ConsentAnswer::Closed, err);
    if (s.calendar_up()) {
        s.local_calendar().close();
        return true;
    }
    if (s.rate_prompt_up()) return s.local_rate().answer(platform::RateAnswer::Later, err);
    return false;
}

// Tells the state now, which may differ from modal_ until the next draw(). A new modal screen has
// to be added here as well as in draw() and back().
bool ServiceOverlays::modal_up(const platform::LocalServices& s) const {
    return s.full_screen_ad() || s.consent_form_up() || s.calendar_up() || s.rate_prompt_up();
}

}  // namespace qv::window
