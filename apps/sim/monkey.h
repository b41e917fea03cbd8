#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "apps/common/game_app.h"
#include "apps/common/screen_layout.h"
#include "apps/sim/sim_options.h"

namespace qv::sim {

// The soak player: plays the real game at random for a number of minutes of game time (taps on
// the buttons a player can see and press, driving, focus and pause changes, service behaviour,
// quits and kills) and checks after every frame that the game still holds together: no hook
// failed, the coins never went below zero, the stored preferences load, and by the end every
// scene of the build list was reached. Seeded, so a failing run replays exactly.
class Monkey {
public:
    enum Status { kPassed = 0, kFailed = 1, kError = 2 };

    explicit Monkey(SimOptions options);
    ~Monkey();
    Monkey(const Monkey&) = delete;
    Monkey& operator=(const Monkey&) = delete;

    Status run();

private:
    void boot();
    void end_app(bool orderly);
    Runtime& rt() { return app_->runtime(); }

    void act();
    void tap_random_button();
    void disturb_held_load();
    void change_service();
    void answer_prompts();
    void teleport();

    void check_frame();
    void check_stored_prefs();
    void check_log();
    void check_layout();
    void fail(const std::string& reason);

    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    SimOptions options_;
    std::mt19937_64 rng_;
    std::unique_ptr<app::GameApp> app_;
    int log_sink_ = 0;
    std::filesystem::path scratch_;

    // Error lines, from any thread, wait here for the main thread's check.
    std::mutex lines_mutex_;
    std::vector<std::string> error_lines_;

    long long frame_ = 0;
    long long next_action_ = 0;
    long long drive_until_ = -1;
    long long focus_back_at_ = -1;
    long long unpause_at_ = -1;
    long long frames_in_scene_ = 0;
    std::string scene_;
    bool force_unlock_ = false;

    long long actions_ = 0;
    long long taps_ = 0;
    long long quits_ = 0;
    long long kills_ = 0;
    long long overlapping_loads_ = 0;  // a level load started while another was held
    long long held_kills_ = 0;         // kills while a background load was held
    long long teleports_ = 0;
    long long prefs_checks_ = 0;
    long long layout_checks_ = 0;
    std::optional<app::ScreenLayout> screen_;
    long long ads_closed_ = 0;
    std::vector<std::string> build_list_;
    std::set<std::string> scenes_reached_;
    std::vector<std::string> failures_;
};

}  // namespace qv::sim
