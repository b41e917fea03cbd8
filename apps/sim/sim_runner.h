#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/common/game_app.h"
#include "apps/sim/script.h"
#include "apps/sim/sim_options.h"
#include "apps/sim/trace_writer.h"

namespace qv::sim {

// Plays one script against the game: boots the app, runs the fixed-step frames the script asks
// for, performs its actions and checks its expectations, and writes every event of the run to
// the trace. A failed expectation is reported with its line and the script goes on; a script
// error (a name that picks out nothing, a refused setting) ends it.
class SimRunner {
public:
    enum Status { kPassed = 0, kFailed = 1, kError = 2 };

    SimRunner(SimOptions options, Script script, TraceWriter& trace);
    ~SimRunner();
    SimRunner(const SimRunner&) = delete;
    SimRunner& operator=(const SimRunner&) = delete;

    Status run();

private:
    void boot();
    void end_run();
    void unhook();
    Runtime& rt() { return app_->runtime(); }

    void step();
    void advance(double seconds);
    void drain_off_thread_lines();

    void execute(const ScriptLine& l);
    void act_call(const ScriptLine& l);
    void act_tap(const ScriptLine& l);
    void act_enter(const ScriptLine& l);
    void act_touch(const ScriptLine& l);
    void act_pref(const ScriptLine& l);
    void act_set(const ScriptLine& l);
    void hold_axes(const std::vector<std::pair<std::string, float>>& axes, double seconds);
    void check(const ScriptLine& l);
    void check_pref(const ScriptLine& l);
    void check_event(const ScriptLine& l, bool wanted);
    void require_running(const ScriptLine& l);

    void fail(const ScriptLine& l, const std::string& message);
    [[noreturn]] void error(const ScriptLine& l, const std::string& message);
    void report(std::string_view kind, const ScriptLine& l, const std::string& message);

    SimOptions options_;
    Script script_;
    TraceWriter& trace_;
    std::unique_ptr<app::GameApp> app_;
    std::thread::id main_thread_;
    int log_sink_ = 0;

    // Log lines written by other threads (the preference writer, service workers) wait here for
    // the main thread, which traces them after the frame, so the trace is written from one thread.
    std::mutex off_thread_mutex_;
    std::vector<std::pair<LogLevel, std::string>> off_thread_lines_;

    int expectations_ = 0;
    int failures_ = 0;
    // Event expectations look at the events logged since the previous group of event
    // expectations, so that several lines in a row can check the events of the same moment.
    std::size_t events_from_ = 0;
    std::size_t events_seen_ = 0;
    bool in_event_group_ = false;
    Vec2 last_touch_{0, 0};
};

}  // namespace qv::sim
