/*
 * Plays a script by alternating one step of the shared ScriptRunner with one frame of fixed
 * length, then ends the app and turns the counts into a status and a summary. The runner calls
 * back through ScriptHost to report and to restart. A restart destroys the app and builds another,
 * so no reference to the app or its runtime may be kept across it. Log lines of the main thread
 * are traced at once; those of other threads queue until the next drain.
 */
#include "apps/sim/sim_runner.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace qv::sim {

SimRunner::SimRunner(SimOptions options, Script script, TraceWriter& trace)
    : options_(std::move(options)), script_(std::move(script)), trace_(trace) {
    // The log sink compares against this id, so the runner must be constructed on the same thread
    // that later calls run.
    main_thread_ = std::this_thread::get_id();
}

SimRunner::~SimRunner() {
    if (app_) {
        // Comes before the reset because it reaches the runtime through app_, and because both
        // hooks capture this.
        unhook();
        app_.reset();
    }
}

// ------------------------------------------------------------------------------- the app

void SimRunner::boot() {
    app::AppOptions ao = options_.app;
    // The trace hears the set-up too: a store set aside, a setting refused.
    ao.on_runtime = [this](Runtime& r) {
        r.trace_sink = [this](const nlohmann::json& line) { trace_.write(line); };
        // The sink keeps its own pointer since app_ is assigned only after the GameApp constructor
        // has returned; a line logged before that could not go through rt().
        Runtime* raw = &r;
        log_sink_ = r.log().add_sink([this, raw](LogLevel level, std::string_view text) {
            if (std::this_thread::get_id() == main_thread_) {
                raw->trace("log", {{"level", level == LogLevel::Error ? "error" : "info"},
                                   {"text", std::string(text)}});
            } else {
                std::lock_guard lock(off_thread_mutex_);
                off_thread_lines_.emplace_back(level, std::string(text));
            }
        });
    };
    app_ = std::make_unique<app::GameApp>(ao);
    app_->start();
}

void SimRunner::unhook() {
    // Drained while trace_sink is still set, as the queued lines are traced through it.
    drain_off_thread_lines();
    rt().log().remove_sink(log_sink_);
    rt().trace_sink = nullptr;
}

// An app that quit ends in order; any other ends as a killed process does.
void SimRunner::end_run() {
    // app_ is null here when a restart ended the old app and constructing the next one threw.
    if (!app_) return;
    // Added up before the app goes, since each restart passes here: one failure before a restart
    // and two after it make three.
    scene_load_failures_ += rt().scene_load_failures();
    if (rt().quit_requested())
        app_->runtime().shutdown();
    else
        app_->abandon();
    unhook();
    app_.reset();
}

void SimRunner::restart(const ScriptLine& l) {
    // Traced before end_run, which leaves app_ null and rt() unusable until boot has finished.
    rt().trace("restart", {{"line", l.number}});
    end_run();
    boot();
}

void SimRunner::drain_off_thread_lines() {
    std::vector<std::pair<LogLevel, std::string>> lines;
    {
        // The swap keeps the lock short, so other threads can go on logging while the lines are
        // traced.
        std::lock_guard lock(off_thread_mutex_);
        lines.swap(off_thread_lines_);
    }
    for (auto& [level, text] : lines)
        rt().trace("log", {{"level", level == LogLevel::Error ? "error" : "info"}, {"text", text}});
}

// ------------------------------------------------------------------------------- the script

SimRunner::Status SimRunner::run() {
    try {
        boot();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvane-sim: %s\n", e.what());
        // app_ is set only if the constructor succeeded and start threw; otherwise there is
        // nothing to unhook.
        if (app_) unhook();
        app_.reset();
        return kError;
    }
    app::ScriptRunner runner(script_, app::ScriptApp::Simulator, *this);
    Status status = kPassed;
    try {
        for (;;) {
            runner.step();
            // Tested between step and frame, so no further frame runs once the script is done.
            if (runner.done()) break;
            rt().frame(options_.dt);
            drain_off_thread_lines();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvane-sim: %s\n", e.what());
        status = kError;
    }
    if (runner.stopped()) status = kError;  // already reported with its line
    const int expectations = runner.expectations(), failures = runner.failures();
    // An error outranks a failed expectation, so exit status 2 is never lowered to 1.
    if (status != kError && failures > 0) status = kFailed;
    // Adds the last app's failed scene loads to the total, so the test below has to follow it.
    end_run();
    // A scene that could not be loaded is a failed run, whatever the script expected.
    if (status == kPassed && scene_load_failures_ > 0) status = kFailed;
    std::string summary =
        script_.file() + ": " + std::to_string(expectations) +
        (expectations == 1 ? " expectation, " : " expectations, ") +
        (failures == 0 ? std::string("all held") : std::to_string(failures) + " failed");
    if (status == kError) summary += "; stopped by a script error";
    if (scene_load_failures_ > 0)
        summary += "; " + std::to_string(scene_load_failures_) +
                   (scene_load_failures_ == 1 ? " scene load failed" : " scene loads failed");
    if (trace_.format() == TraceWriter::Format::Readable)
        trace_.note(summary);
    else if (status != kPassed)
        std::fprintf(stderr, "%s\n", summary.c_str());
    return status;
}

// ------------------------------------------------------------------------------- reporting

void SimRunner::report(std::string_view kind, const ScriptLine& l, const std::string& message) {
    std::string where = script_.file() + ":" + std::to_string(l.number);
    nlohmann::json fields = {
        {"line", l.number}, {"where", where}, {"action", l.source}, {"message", message}};
    if (app_ && rt().trace_sink)
        rt().trace(kind, fields);
    else {
        // With no app to trace through, the event gets frame 0 and time 0 and goes straight to the
        // writer.
        nlohmann::json line = {{"frame", 0}, {"t", 0.0}, {"kind", kind}};
        line.update(fields);
        trace_.write(line);
    }
    // Failures must be seen even when the trace goes to a file.
    if (trace_.format() == TraceWriter::Format::JsonLines)
        std::fprintf(stderr, "%s: %s: %s\n", where.c_str(),
                     kind == "expect" ? "expectation failed" : "error",
                     (l.source + ": " + message).c_str());
}

}  // namespace qv::sim
