// quorvane-sim: plays the game's scenes headless from a script. See SimOptions::usage().
#include <cstdio>

#include "apps/sim/component_listing.h"
#include "apps/sim/content_check.h"
#include "apps/sim/data_folder.h"
#include "apps/sim/monkey.h"
#include "apps/common/script.h"
#include "apps/sim/sim_options.h"
#include "apps/sim/sim_runner.h"
#include "apps/sim/trace_writer.h"

namespace {

// Sends problems to stderr and the success summary to stdout; the returned value becomes the exit
// status.
int report_content_check(const std::filesystem::path& content_dir) {
    qv::sim::ContentReport report = qv::sim::check_content(content_dir);
    for (const std::string& problem : report.problems)
        std::fprintf(stderr, "%s\n", problem.c_str());
    // The count decides, not the list's length, because the list is cut to 20 problems a file: 25
    // faults in one file print as 21 lines but count as 25.
    if (report.problem_count > 0) {
        std::fprintf(stderr, "%s: %zu problem%s\n", content_dir.string().c_str(),
                     report.problem_count, report.problem_count == 1 ? "" : "s");
        return 1;
    }
    std::printf("%s: %d scenes, %d prefabs and %d play scripts checked, no problems\n",
                content_dir.string().c_str(), report.scenes, report.prefabs, report.scripts);
    return 0;
}

}  // namespace

// Runs the first mode that applies: help, component listing, content check, monkey, then script.
// The first three return before the data folder is prepared, so they neither create nor empty it.
int main(int argc, char** argv) {
    using namespace qv::sim;
    SimOptions options;
    try {
        options = SimOptions::parse(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "quorvane-sim: %s\n\n%s", e.what(), SimOptions::usage().c_str());
        return SimRunner::kError;
    }
    if (options.help) {
        std::fputs(SimOptions::usage().c_str(), stdout);
        return 0;
    }
    if (options.list_components) {
        std::puts(list_components().dump(1).c_str());
        return 0;
    }
    if (options.check_content) return report_content_check(options.app.content_dir);
    // Tests whether a seed was given, not its value, so a seed of 0 also starts the monkey.
    if (options.monkey_seed) {
        try {
            DataFolder::prepare(options.app.data_dir, options.fresh);
            return Monkey(options).run();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return SimRunner::kError;
        }
    }
    try {
        // Read the whole script first: a mistake anywhere in it changes nothing on disk.
        Script script = Script::load(options.script);
        script.check_for(qv::app::ScriptApp::Simulator, options.dt);
        // Comes after parsing and checking because, with `fresh`, it deletes the files of the last
        // run.
        DataFolder::prepare(options.app.data_dir, options.fresh);
        auto trace = options.trace_file
                         ? TraceWriter::open(*options.trace_file, TraceWriter::Format::JsonLines)
                         : TraceWriter::to_stdout(TraceWriter::Format::Readable);
        // The trace is declared before the runner that writes to it, so it is destroyed after the
        // runner.
        SimRunner runner(options, std::move(script), *trace);
        return runner.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return SimRunner::kError;
    }
}
