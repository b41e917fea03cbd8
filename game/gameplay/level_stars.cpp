/*
 * Times a level's drive, counts knocks and taken coins, and turns them into one to three stars
 * that a row of images displays. start() records the coins, the cars and the starting position;
 * update() then starts the clock and counts knocks until award() fixes the end time. award() rates
 * the run and keeps the result in the preferences if it beats the stored one. StarRow reads either
 * that stored value or the shown level's last award, so a panel must refresh after award() to show
 * the new stars.
 */
#include "game/gameplay/level_stars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/physics/car_controller.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"
#include "game/progress/keys.h"

namespace qv::game {

namespace {

// A knock: the car's speed along the ground changing this much within one frame is a crash
// (hard braking changes it by a fifth of a metre a second), and one crash counts once.
constexpr float kHitChange = 3;
constexpr double kHitGap = 0.5;
// The car counts as under way once this far from where it stood.
constexpr float kSetOff = 1;

// Children already marked for destruction are left out, so a coin counts as taken before its
// object is really gone. A missing group counts as 0.
int live_children(const Object* group) {
    int n = 0;
    if (group)
        for (const auto& c : group->children()) n += c->destroy_pending() ? 0 : 1;
    return n;
}


}  // namespace

// The search begins at the object itself and climbs, so the nearest LevelStars wins.
LevelStars* LevelStars::of(Object& inside) {
    for (Object* o = &inside; o; o = o->parent())
        if (auto* s = o->get_component<LevelStars>()) return s;
    return nullptr;
}

LevelStars* LevelStars::shown(Runtime& rt) {
    for (LevelStars* s : rt.find_components<LevelStars>())
        if (s->active_and_enabled()) return s;
    return nullptr;
}

Object* LevelStars::driven_car() const {
    for (const auto& ref : cars_)
        if (Object* o = ref.get())
            if (auto* c = o->get_component<CarController>(); c && c->driven()) return o;
    return nullptr;
}

void LevelStars::start() {
    coins_at_start_ = live_children(object().child("Coins"));
    // The cars the player may drive here (a car switch hands over to another): found once.
    object().walk([&](Object& o) {
        if (auto* c = o.get_component<CarController>(); c && !c->selfDriven) cars_.push_back(o.ref());
    });
    if (Object* car = driven_car()) spawn_ = car->transform().position();
}

void LevelStars::update() {
    if (ended_ >= 0) return;
    Object* car = driven_car();
    if (!car) return;
    const double now = runtime().clock().time();
    const Vec3 at = car->transform().position();
    // No velocity is recorded until the car has set off, so movement while it settles at the start
    // can't count as a knock.
    if (started_ < 0) {
        if (glm::length(at - spawn_) < kSetOff) return;
        started_ = now;
    }
    const RigidBody* body = car->get_component<RigidBody>();
    if (!body) return;
    Vec3 v = body->velocity();
    // Vertical speed is dropped so that landing from a jump is not taken for a crash.
    v.y = 0;
    // Falling from 10 to 6 m/s in one frame is a change of 4 and counts; another such change 0.3 s
    // later does not.
    if (have_velocity_ && glm::length(v - last_velocity_) > kHitChange && now - last_hit_ > kHitGap) {
        ++hits_;
        last_hit_ = now;
    }
    last_velocity_ = v;
    have_velocity_ = true;
}

float LevelStars::driving_seconds() const {
    if (started_ < 0) return 0;
    const double end = ended_ >= 0 ? ended_ : runtime().clock().time();
    return static_cast<float>(end - started_);
}

int LevelStars::coins_taken() const {
    return std::max(0, coins_at_start_ - live_children(object().child("Coins")));
}

// With seconds {60, 45}, 10 coins and 2 hits allowed, 61 s gives 1 star and 50 s gives 2; 44 s
// gives 3 only with 10 coins and no more than 2 knocks.
int LevelStars::count(Vec2 seconds, int coins, int hits, float taken, int coins_taken,
                      int hits_taken) {
    auto within = [taken](float limit) { return limit <= 0 || taken <= limit; };
    if (!within(seconds.x)) return 1;
    const bool clean = coins_taken >= coins && (hits < 0 || hits_taken <= hits);
    return within(seconds.y) && clean ? 3 : 2;
}

int LevelStars::award(int mode_number) {
    // Set before rating, since driving_seconds() would otherwise run on; a repeated call keeps the
    // first end time.
    if (ended_ < 0) ended_ = runtime().clock().time();
    stars_ = count(seconds, coins, hits, driving_seconds(), coins_taken(), hits_);
    keep_best(runtime(), mode_number, stars_);
    runtime().trace("stars", {{"stars", stars_},
                              {"seconds", std::round(driving_seconds() * 10) / 10},
                              {"coins", coins_taken()},
                              {"hits", hits_}});
    return stars_;
}

void LevelStars::keep_best(Runtime& rt, int mode_number, int stars) {
    Preferences& prefs = rt.prefs();
    const std::string key = level_stars_key(mode_number, get(prefs, keys::LevelIndex));
    if (prefs.get_int(key, 0) < stars) prefs.set_int(key, stars);
}

void LevelStars::bind(Binder<LevelStars>& b) {
    b.field("seconds", &LevelStars::seconds)
        .field("coins", &LevelStars::coins)
        .field("hits", &LevelStars::hits)
        .validate([](LevelStars& s) -> std::string {
            // Written as a negated test so that NaN is rejected too.
            if (!(s.seconds.x >= 0 && s.seconds.y >= 0))
                return "seconds: [two stars within, three stars within], 0 or more";
            // {60, 70} is refused, but {0, 70} passes because 0 means no two-star limit.
            if (s.seconds.x > 0 && s.seconds.y > s.seconds.x)
                return "seconds: the three-star time is at most the two-star time";
            if (s.coins < 0) return "coins: 0 or more";
            if (s.hits < -1) return "hits: -1 (any) or more";
            return {};
        });
}
QV_COMPONENT(LevelStars);

// ------------------------------------------------------------------------------- StarRow

void StarRow::refresh() {
    int lit_count = 0;
    const LevelStars* level = nullptr;
    // With a key, `level` stays null, so the summary text is left alone.
    if (!key.empty()) {
        lit_count = runtime().prefs().get_int(key, 0);
    } else if ((level = LevelStars::shown(runtime()))) {
        lit_count = level->stars();
    }
    const Object* lock = hideWhileShown.get();
    const bool hidden = lock && lock->active_in_hierarchy();
    for (std::size_t i = 0; i < stars.size(); ++i)
        if (Image* star = stars[i].get()) {
            star->object().set_active(!hidden);
            // Two stars light indices 0 and 1.
            star->color = static_cast<int>(i) < lit_count ? lit : unlit;
        }
    if (Text* text = summary.get(); text && level && level->stars() > 0) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.1f s, %d coin%s, %d knock%s", level->driving_seconds(),
                      level->coins_taken(), level->coins_taken() == 1 ? "" : "s",
                      level->hits_taken(), level->hits_taken() == 1 ? "" : "s");
        text->text = buf;
    }
}

void StarRow::on_enable() {
    refresh();
}

void StarRow::start() {
    refresh();
}

void StarRow::bind(Binder<StarRow>& b) {
    b.field("stars", &StarRow::stars)
        .field("key", &StarRow::key)
        .field("hideWhileShown", &StarRow::hideWhileShown)
        .field("summary", &StarRow::summary)
        .field("lit", &StarRow::lit)
        .field("unlit", &StarRow::unlit);
}
QV_COMPONENT(StarRow);

}  // namespace qv::game
