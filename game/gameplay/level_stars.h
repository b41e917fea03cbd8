#pragma once

#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv {
class Image;
class Text;
}

namespace qv::game {

// How well a level went, on the level object beside its road: one star for the win, a second
// for the goal reached within `seconds`.x of driving (counted from the car's first move), the
// third for within `seconds`.y with at least `coins` coins of the level taken and at most `hits`
// hard knocks (a crash into a barrier or a car; -1: any). A limit of 0 seconds always holds.
// The level's completion trigger calls award() at the win, which keeps the best under
// level_stars_key (keys.h); the win and completion panels' StarRows show it.
class LevelStars : public qv::Component {
public:
    Vec2 seconds{0, 0};
    int coins = 0;
    int hits = -1;

    // The stars a win earns under limits `seconds`, `coins`, `hits` after `taken` seconds of
    // driving with `coins_taken` coins and `hits_taken` knocks.
    static int count(Vec2 seconds, int coins, int hits, float taken, int coins_taken,
                     int hits_taken);
    // The stars of the win, stored when better than the best so far; the level's number is
    // "LevelIndex" (default 1), as the level manager chose it.
    int award(int mode_number);
    // The last award (0 before the win) and what it was for.
    int stars() const { return stars_; }
    float driving_seconds() const;
    int coins_taken() const;
    int hits_taken() const { return hits_; }

    // Stores `stars` for the level being played ("LevelIndex", default 1) unless it has done
    // better before.
    static void keep_best(qv::Runtime& rt, int mode_number, int stars);
    // The LevelStars of the level an object belongs to, or nullptr.
    static LevelStars* of(qv::Object& inside);
    // The LevelStars of the level on show now, or nullptr.
    static LevelStars* shown(qv::Runtime& rt);

    void start() override;
    void update() override;

    static void bind(qv::Binder<LevelStars>& b);

private:
    qv::Object* driven_car() const;

    std::vector<qv::Ref<qv::Object>> cars_;
    int coins_at_start_ = 0;
    int stars_ = 0;
    double started_ = -1;  // scaled time of the car's first move
    double ended_ = -1;
    Vec3 spawn_{0, 0, 0};
    Vec3 last_velocity_{0, 0, 0};
    bool have_velocity_ = false;
    double last_hit_ = -1e9;
    int hits_ = 0;
};

// Three star images lit for a level's stars: with `key` set (a level tile), the best stored
// under it; without, the stars of the level on show (the win and completion panels). Hidden
// while `hideWhileShown` (a tile's padlock) is shown. Refreshed whenever it is shown.
class StarRow : public qv::Component {
public:
    std::vector<qv::Ref<qv::Image>> stars;
    std::string key;
    qv::Ref<qv::Object> hideWhileShown;
    qv::Ref<qv::Text> summary;  // what the stars were for, on a panel
    Color lit{1, 0.85f, 0.2f, 1};
    Color unlit{0.35f, 0.37f, 0.42f, 0.9f};

    void refresh();
    void on_enable() override;
    void start() override;

    static void bind(qv::Binder<StarRow>& b);
};

}  // namespace qv::game
