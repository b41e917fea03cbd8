#include "apps/sim/monkey.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "engine/prefs/preferences.h"
#include "engine/ui/ui.h"
#include "game/menu/main_menu_handler.h"

namespace qv::sim {

namespace {

// Between two checks of the stored preferences; a check waits for the writer, so not every frame.
constexpr long long kPrefsCheckFrames = 600;

// Log lines that mean something broke: a hook, routine or scheduled call threw, a scene did not
// load, a flush failed, or a stored file was found damaged.
bool is_fault_line(std::string_view line) {
    return line.find("failed:") != std::string_view::npos ||
           line.find("unreadable") != std::string_view::npos;
}

bool quits_the_app(const Button& b) {
    for (const OpBinding& op : b.onClick)
        if (op.op == "QuitGame" || op.op == "QuitFunction") return true;
    return false;
}

// Buttons that lead on through the menus and levels: without the extra weight a random walk
// spends most of its time in the garage, which has the most buttons.
bool advances(std::string_view name) {
    for (std::string_view word : {"Start", "TapToPlay", "Play", "ModeButton", "NextButton",
                                  "LevelButton", "Resume", "Taptoplay"})
        if (name.find(word) != std::string_view::npos) return true;
    return false;
}

// The mode a button leads to, so that modes not yet seen draw more taps.
const char* mode_scene(std::string_view name) {
    if (name.starts_with("Career")) return "GamPlayPoliceCars";
    if (name.starts_with("Country")) return "GameplayCountryCars";
    if (name.starts_with("Stunt")) return "StuntModeGameplay";
    return nullptr;
}

bool leaves(std::string_view name) {
    return name.find("Home") != std::string_view::npos ||
           name.find("Back") != std::string_view::npos ||
           name.find("ConfirmYes") != std::string_view::npos;
}

struct ServiceChoice {
    const char* name;
    std::array<const char*, 4> values;
};

constexpr ServiceChoice kServiceChoices[] = {
    {"mediation.rewarded_video.result", {"watched", "closed"}},
    {"mediation.rewarded_video", {"ready", "unready"}},
    {"mediation.rewarded_interstitial.result", {"watched", "closed"}},
    {"mediation.rewarded_interstitial", {"ready", "unready"}},
    {"mediation.app_open", {"ready", "unready"}},
    {"mediation.network", {"steady", "flaky"}},
    {"ads.interstitial.fill", {"ok", "nofill", "fail", "nonetwork"}},
    {"ads.banner.fill", {"ok", "nofill", "fail", "nonetwork"}},
    {"ads.rectangle.fill", {"ok", "nofill", "fail", "invalid"}},
    {"ads.interstitial.show", {"ok", "fail"}},
    {"ads.click", {"banner", "rectangle", "interstitial"}},
    {"remote.fetch", {"ok", "fail", "never"}},
    {"calendar.advance_days", {"0", "1", "2"}},
};

}  // namespace

Monkey::Monkey(SimOptions options)
    : options_(std::move(options)), rng_(options_.monkey_seed.value_or(1)) {
    scratch_ =
        std::filesystem::temp_directory_path() / ("quorvane-monkey-" + std::to_string(::getpid()));
}

Monkey::~Monkey() {
    if (app_) end_app(false);
    std::error_code ec;
    std::filesystem::remove_all(scratch_, ec);
}

// ------------------------------------------------------------------------------- the app

void Monkey::boot() {
    app::AppOptions app_options = options_.app;
    app_options.seed = rng_();  // each run of the app its own, from the monkey's seed
    app_ = std::make_unique<app::GameApp>(app_options);
    screen_ = app::ScreenLayout::from_settings(rt());
    // The preferences loaded before a sink could be added: their complaints are in the log.
    for (const std::string& line : rt().log().lines())
        if (is_fault_line(line)) error_lines_.push_back(line);
    log_sink_ = rt().log().add_sink([this](LogLevel level, std::string_view text) {
        if (level != LogLevel::Error || !is_fault_line(text)) return;
        std::lock_guard lock(lines_mutex_);
        error_lines_.emplace_back(text);
    });
    teleport();
    app_->start();
    build_list_ = rt().build_list();
    scenes_reached_.insert(rt().active_scene_name());
    check_log();  // what the start itself found wrong, at the frame it happened
    rt().set_network_reachable(chance(0.8));
}

// A quit ends in order; a kill as a killed process does, leaving only what was on disk.
void Monkey::end_app(bool orderly) {
    if (!app_) return;
    if (orderly)
        rt().shutdown();
    else
        app_->abandon();
    rt().log().remove_sink(log_sink_);
    app_.reset();
    check_log();
}

// The country and stunt modes open only after several rewarded videos watched to the end, which a
// random player seldom manages in a short run; so a start, now and then, finds a mode still
// unseen already open, stored as the reward stores it.
void Monkey::teleport() {
    bool country = !scenes_reached_.count("GameplayCountryCars");
    bool stunt = !scenes_reached_.count("StuntModeGameplay");
    if (!country && !stunt) return;
    if (!force_unlock_ && !chance(0.5)) return;
    force_unlock_ = false;
    Preferences& p = rt().prefs();
    if (country) p.set_int("ModeUnlocked", 1);
    if (stunt) p.set_int("ModeUnlocked2", 1);
    ++teleports_;
}

// ------------------------------------------------------------------------------- actions

void Monkey::act() {
    ++actions_;
    answer_prompts();
    if (rt().held_loads() > 0 && chance(0.08)) {
        disturb_held_load();
        return;
    }
    int pick = between(0, 99);
    if (pick < 55) {
        tap_random_button();
    } else if (pick < 75) {
        std::uniform_real_distribution<float> axis(-1.f, 1.f);
        rt().input().set_axis("Vertical", chance(0.7) ? std::abs(axis(rng_)) : axis(rng_));
        rt().input().set_axis("Horizontal", chance(0.5) ? 0.f : axis(rng_));
        rt().input().set_axis("Brake", chance(0.15) ? 1.f : 0.f);
        drive_until_ = frame_ + between(30, 600);
    } else if (pick < 85) {
        change_service();
    } else if (pick < 90) {
        if (rt().has_focus() && focus_back_at_ < 0) {
            rt().set_focus(false);
            focus_back_at_ = frame_ + between(1, 240);
        }
    } else if (pick < 94) {
        if (!rt().paused() && unpause_at_ < 0) {
            rt().set_paused(true);
            unpause_at_ = frame_ + between(1, 300);
        }
    } else if (pick < 98) {
        if (app_->services().close_full_screen_ad()) ++ads_closed_;
    } else if (chance(0.15)) {
        // A kill: the next start must load whatever the disk holds.
        ++kills_;
        end_app(false);
        boot();
    }
}

// While the menu holds a level load behind its loading panel, a hurried player starts another
// level, or the app is killed: each held load must keep its own start tap, and a run ended with
// loads held must join them all.
void Monkey::disturb_held_load() {
    if (chance(0.6)) {
        game::MainMenuHandler* menu = game::MainMenuHandler::instance(rt()).get();
        if (!menu) return;
        const int level = between(0, 1);
        switch (between(0, 2)) {
            case 0: menu->LoadLevel(level); break;
            case 1: menu->LoadLevel2(level); break;
            default: menu->LoadLevel3(level); break;
        }
        ++overlapping_loads_;
        return;
    }
    ++kills_;
    ++held_kills_;
    end_app(false);
    boot();
}

void Monkey::tap_random_button() {
    if (app::modal_up(app_->services())) return;  // the ad on top takes the finger
    std::vector<Button*> shown;
    std::vector<double> weights;
    for (Button* b : rt().find_components<Button>()) {
        if (!b->enabled() || !b->interactable || !b->object().active_in_hierarchy()) continue;
        const std::string& name = b->object().name;
        double w = 1.0;
        if (quits_the_app(*b)) {
            w = 0.03;
        } else if (advances(name)) {
            w = 5.0;
            const char* mode = mode_scene(name);
            if (mode && !scenes_reached_.count(mode)) w *= 30;
        } else if (leaves(name) && frames_in_scene_ * options_.dt > 60) {
            w = 5.0;  // long enough here: back to the menu for another mode
        }
        shown.push_back(b);
        weights.push_back(w);
    }
    if (shown.empty()) return;
    std::discrete_distribution<std::size_t> which(weights.begin(), weights.end());
    if (shown[which(rng_)]->click()) ++taps_;
}

void Monkey::change_service() {
    int n = static_cast<int>(std::size(kServiceChoices));
    int i = between(0, n);
    if (i == n) {
        rt().set_network_reachable(!rt().network_reachable());
        return;
    }
    const ServiceChoice& c = kServiceChoices[i];
    int values = 0;
    while (values < 4 && c.values[values]) ++values;
    std::string err;
    // A refused player action (a click on an ad that is not up) is no fault.
    app_->services().set(c.name, c.values[between(0, values - 1)], err);
}

// A player answers what the platform puts up, sooner or later.
void Monkey::answer_prompts() {
    platform::LocalServices& s = app_->services();
    std::string err;
    if (s.consent_form_up() && chance(0.5))
        s.set("consent.answer", chance(0.7) ? "obtained" : "closed", err);
    if (s.rate_prompt_up() && chance(0.5)) {
        const char* answers[] = {"rate", "later", "never"};
        s.set("rate.answer", answers[between(0, 2)], err);
    }
    if (s.calendar_up() && chance(0.5)) {
        // Claimed when a day is due, else closed: while it is up nothing behind it takes a tap.
        if (auto day = s.claimable_day())
            s.claim(*day, err);
        else
            s.local_calendar().close();
    }
    if (s.full_screen_ad() && chance(0.3) && s.close_full_screen_ad()) ++ads_closed_;
}

// ------------------------------------------------------------------------------- checks

void Monkey::check_frame() {
    std::string scene = rt().active_scene_name();
    if (scene != scene_) {
        scene_ = scene;
        frames_in_scene_ = 0;
        scenes_reached_.insert(scene);
    }
    ++frames_in_scene_;
    int coins = rt().prefs().get_int("Coins", 0);
    if (coins < 0) fail("the coins are " + std::to_string(coins));
    if (frame_ % kPrefsCheckFrames == 0) check_stored_prefs();
    check_log();
    check_layout();
}

void Monkey::check_layout() {
    // What the player can reach and read at each screen shape, every frame: nothing under an
    // ad and nothing off the screen.
    for (const auto& size : app::kCheckedScreens) {
        const Vec2 window{static_cast<float>(size.width), static_cast<float>(size.height)};
        for (const auto& f : screen_->faults(rt(), app_->services(), window)) {
            fail("at " + std::to_string(size.width) + "x" + std::to_string(size.height) + ", " + f);
            return;
        }
    }
    ++layout_checks_;
}

void Monkey::check_stored_prefs() {
    Preferences& live = rt().prefs();
    live.wait_idle();
    if (!std::filesystem::exists(live.file())) return;  // nothing stored yet
    ++prefs_checks_;
    std::error_code ec;
    std::filesystem::create_directories(scratch_, ec);
    auto copy = scratch_ / "prefs.json";
    std::filesystem::copy_file(live.file(), copy, std::filesystem::copy_options::overwrite_existing,
                               ec);
    if (ec) {
        fail("cannot copy the stored preferences: " + ec.message());
        return;
    }
    Log log;
    {
        Preferences loaded(copy, log);
        if (loaded.get_int("Coins", 0) < 0)
            fail("the stored coins are " + std::to_string(loaded.get_int("Coins", 0)));
    }
    for (const std::string& line : log.lines())
        if (is_fault_line(line)) fail("the stored preferences do not load: " + line);
    std::filesystem::remove_all(scratch_, ec);
}

void Monkey::check_log() {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(lines_mutex_);
        lines.swap(error_lines_);
    }
    for (const std::string& line : lines) fail("logged: " + line);
}

void Monkey::fail(const std::string& reason) {
    std::fprintf(stderr, "quorvane-sim: monkey: frame %lld (%s): %s\n", frame_,
                 app_ ? rt().active_scene_name().c_str() : "-", reason.c_str());
    failures_.push_back(reason);
}

// ------------------------------------------------------------------------------- the run

Monkey::Status Monkey::run() {
    const long long total =
        static_cast<long long>(options_.monkey_minutes * 60.0 / options_.dt + 0.5);
    try {
        boot();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvane-sim: %s\n", e.what());
        app_.reset();
        return kError;
    }
    try {
        while (frame_ < total && failures_.empty()) {
            if (rt().quit_requested()) {
                ++quits_;
                end_app(true);
                boot();
                continue;
            }
            if (frame_ == total / 2 && (!scenes_reached_.count("GameplayCountryCars") ||
                                        !scenes_reached_.count("StuntModeGameplay"))) {
                // Half the run gone and a mode still unseen: the second half starts with it open.
                force_unlock_ = true;
                ++kills_;
                end_app(false);
                boot();
            }
            if (frame_ >= next_action_) {
                act();
                next_action_ = frame_ + between(3, 30);
            }
            if (frame_ == drive_until_) {
                for (const char* axis : {"Vertical", "Horizontal", "Brake"})
                    rt().input().set_axis(axis, 0.f);
            }
            if (frame_ == focus_back_at_) {
                rt().set_focus(true);
                focus_back_at_ = -1;
            }
            if (frame_ == unpause_at_) {
                rt().set_paused(false);
                unpause_at_ = -1;
            }
            rt().frame(options_.dt);
            ++frame_;
            check_frame();
        }
        if (failures_.empty()) check_stored_prefs();
        end_app(!rt().quit_requested() ? chance(0.5) : true);
    } catch (const std::exception& e) {
        fail(std::string("uncaught: ") + e.what());
        app_.reset();
    }

    std::vector<std::string> missing;
    for (const std::string& s : build_list_)
        if (!scenes_reached_.count(s)) missing.push_back(s);
    std::string reached;
    for (const std::string& s : scenes_reached_)
        if (!s.empty()) reached += (reached.empty() ? "" : ", ") + s;
    std::printf(
        "monkey seed %llu: %lld frames (%.1f min of game time), %lld actions, %lld taps, %lld "
        "quits, %lld kills (%lld with a load held), %lld overlapping loads, %lld unlocks, %lld ads "
        "closed, %lld preference checks, %lld layout checks at %zu screen sizes\n"
        "scenes reached: %s\n",
        static_cast<unsigned long long>(options_.monkey_seed.value_or(1)), frame_,
        frame_ * options_.dt / 60.0, actions_, taps_, quits_, kills_, held_kills_,
        overlapping_loads_, teleports_, ads_closed_, prefs_checks_, layout_checks_,
        std::size(app::kCheckedScreens), reached.c_str());
    if (!missing.empty() && failures_.empty()) {
        std::string list;
        for (const std::string& s : missing) list += (list.empty() ? "" : ", ") + s;
        std::fprintf(stderr, "quorvane-sim: monkey: scenes never reached: %s\n", list.c_str());
        return kFailed;
    }
    if (!failures_.empty()) {
        std::fprintf(stderr, "quorvane-sim: monkey: %zu invariant failure(s)\n", failures_.size());
        return kFailed;
    }
    std::printf("all invariants held\n");
    return kPassed;
}

}  // namespace qv::sim
