#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/common/script.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "game/vehicle/car_follower.h"

namespace qv::app {

class GameApp;

// What a script plays on: the running game, and the few things only one app has. The simulator
// and the window each implement it; the runner does everything else the same way in both.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // The game now running; a restart may replace it.
    virtual GameApp& game_app() = 0;
    // A failed expectation (kind "expect") or a script error that stopped the script ("error").
    virtual void report(std::string_view kind, const ScriptLine& line,
                        const std::string& message) = 0;
    // The simulator's `restart`: the app ends as a killed process does and a new one starts.
    virtual void restart(const ScriptLine& line) {}
    // The window's `back`, and a finger going down and up at a window pixel counted from the
    // top left, like a screenshot.
    virtual void back() {}
    virtual void press(float x, float y) {}
    virtual void release(float x, float y) {}
    // The screen a `tap` is hit-tested on, in pixels: the window's, or the reference size
    // headless.
    virtual Vec2 screen_size() const { return {1280, 720}; }
};

// Plays a checked script on a host, a frame at a time: the host calls step() before each frame
// and runs frames until done(). Timed lines (wait, frames, drive, brake, hold) hold the script
// for their frames or their unscaled seconds; an app that quits ends every wait. A failed
// expectation is reported and the script goes on; a script error (a name that picks out nothing,
// a refused setting) is reported and stops it.
class ScriptRunner {
public:
    ScriptRunner(const Script& script, ScriptApp app, ScriptHost& host);

    void step();
    bool done() const;
    bool stopped() const { return stopped_; }
    int expectations() const { return expectations_; }
    int failures() const { return failures_; }

private:
    void execute(const ScriptLine& l);
    void let_go();
    void act_call(const ScriptLine& l);
    void act_tap(const ScriptLine& l);
    void act_enter(const ScriptLine& l);
    void act_touch(const ScriptLine& l);
    void act_pref(const ScriptLine& l);
    void act_set(const ScriptLine& l);
    void hold_axes(const ScriptLine& l, std::vector<std::pair<std::string, float>> axes);
    void start_drive_to(const ScriptLine& l);
    bool steer_drive_to();
    void check(const ScriptLine& l);
    void check_pref(const ScriptLine& l);
    void check_event(const ScriptLine& l, bool wanted);
    void fail(const ScriptLine& l, const std::string& message);

    const Script& script_;
    ScriptApp app_;
    ScriptHost& host_;
    std::size_t next_ = 0;
    bool stopped_ = false;

    // What the last timed line holds until its time is up.
    std::optional<double> until_;
    long long frames_left_ = 0;
    std::vector<std::string> held_axes_;
    std::optional<Vec2> held_pixel_;

    // A `drive-to` under way: the player's car, where it goes, and the pilot at the axes.
    struct DriveTo {
        const ScriptLine* line = nullptr;
        Ref<Object> car;
        Ref<Object> target;
        std::string target_name;
        game::Pilot pilot;
        // The other cars of the level, which the pilot minds as a player would, and the road's
        // width it may use to pass them.
        std::vector<Ref<Object>> others;
        std::vector<game::RoadUser> seen;
        float road_width = 0;
        float closest = 1e9f;  // the nearest it came to another car, metres
        Vec3 aimed_at{0, 0, 0};  // where the target was when the line was laid
        float cap_ms = 0;
        double budget = 0;  // seconds
        double give_up_at = 0;
    };
    std::optional<DriveTo> drive_to_;

    int expectations_ = 0;
    int failures_ = 0;
    // Event expectations look at the events logged since the previous group of event
    // expectations, so that several lines in a row can check the events of the same moment.
    std::size_t events_from_ = 0;
    std::size_t events_seen_ = 0;
    bool in_event_group_ = false;
    Vec2 last_touch_{0, 0};
    bool ad_strips_ = true;
};

}  // namespace qv::app
