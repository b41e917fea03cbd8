#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apps/common/game_app.h"
#include "apps/common/script.h"
#include "apps/common/script_runner.h"
#include "apps/sim/sim_options.h"
#include "apps/sim/trace_writer.h"

namespace qv::sim {

using app::Script;
using app::ScriptLine;

// Plays one script against the game headless: boots the app, runs the fixed-step frames the
// script asks for while the shared runner performs its actions and checks its expectations, and
// writes every event of the run to the trace. A failed expectation is reported with its line and
// the script goes on; a script error (a name that picks out nothing, a refused setting) ends it.
class SimRunner : public app::ScriptHost {
public:
    enum Status { kPassed = 0, kFailed = 1, kError = 2 };

    SimRunner(SimOptions options, Script script, TraceWriter& trace);
    ~SimRunner() override;
    SimRunner(const SimRunner&) = delete;
    SimRunner& operator=(const SimRunner&) = delete;

    Status run();

    // app::ScriptHost
    app::GameApp& game_app() override { return *app_; }
    void report(std::string_view kind, const ScriptLine& l, const std::string& message) override;
    void restart(const ScriptLine& l) override;

private:
    void boot();
    void end_run();
    void unhook();
    Runtime& rt() { return app_->runtime(); }
    void drain_off_thread_lines();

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
    int scene_load_failures_ = 0;  // over every run of the script, restarts included
};

}  // namespace qv::sim
