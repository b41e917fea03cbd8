/*
 * Turns the command line into a checked SimOptions, or throws UsageError with a message for the
 * user. parse walks the arguments once from left to right and fills the struct, then tests which
 * options may stand together, so those rules hold whatever order the options came in. Values are
 * range-checked as they are read. usage supplies the help text and takes its list of actions from
 * the shared Script class.
 */
#include "apps/sim/sim_options.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <string_view>

#include "apps/common/script.h"
#include "engine/prefs/user_data_folder.h"

namespace qv::sim {

// A repeated option replaces its earlier value, while a second script is refused. --help does not
// cut the reading short: a bad value or a forbidden combination still throws, and help lifts only
// the need for a script.
SimOptions SimOptions::parse(int argc, const char* const* argv) {
    SimOptions o;
    o.app.content_dir = "content";
    // Records that the option was given at all, so the default folder chosen at the end never
    // replaces a path from the command line.
    bool have_data_dir = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Steps i past the value, so each branch must call it exactly once. The next argument is
        // taken whatever it looks like: in "--trace --fresh" the trace file is named "--fresh".
        // The view points into argv and stays valid after the call.
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc) throw UsageError(std::string(a) + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--content") {
            o.app.content_dir = value();
        } else if (a == "--data-dir") {
            o.app.data_dir = value();
            have_data_dir = true;
        } else if (a == "--settings") {
            o.app.settings_file = value();
        } else if (a == "--trace") {
            o.trace_file = std::filesystem::path(value());
        } else if (a == "--fresh") {
            o.fresh = true;
        } else if (a == "--dt") {
            // token_number accepts the whole word or nothing, so "0.01s" gives no value. The empty
            // case is tested first because the comparisons read through the optional.
            auto v = app::token_number(app::Token{std::string(value())});
            if (!v || *v < app::Script::kMinStep || *v > 1)
                throw UsageError("--dt takes a step in seconds, from 0.001 to 1");
            o.dt = *v;
        } else if (a == "--seed") {
            std::string_view s = value();
            std::uint64_t seed = 0;
            // from_chars stops at the first character that is no digit and still reports success,
            // so the end pointer must be compared too: "12x" reads 12 with p left on the x, and is
            // refused. A minus sign, an empty word or a number beyond 64 bits is caught by ec.
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), seed);
            if (ec != std::errc() || p != s.data() + s.size())
                throw UsageError("--seed takes a whole number, got '" + std::string(s) + "'");
            o.app.seed = seed;
        } else if (a == "--monkey") {
            std::string_view s = value();
            std::uint64_t seed = 0;
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), seed);
            if (ec != std::errc() || p != s.data() + s.size())
                throw UsageError("--monkey takes a whole number as its seed, got '" +
                                 std::string(s) + "'");
            // Being optional, the seed also says which kind of run was asked for, so "--monkey 0"
            // is a proper soak run. The checks below must test that it is present, not that it is
            // nonzero.
            o.monkey_seed = seed;
        } else if (a == "--minutes") {
            auto v = app::token_number(app::Token{std::string(value())});
            // Zero has to be refused here because the checks after the loop read monkey_minutes ==
            // 0 as "--minutes was not given". The upper limit, 24 * 60, is the 1440 of the
            // message.
            if (!v || *v <= 0 || *v > 24 * 60)
                throw UsageError("--minutes takes minutes of game time, above 0 and at most 1440");
            o.monkey_minutes = *v;
        } else if (a == "--list-components") {
            o.list_components = true;
        } else if (a == "--check-content") {
            o.check_content = true;
        } else if (a.starts_with("-") && a != "-") {
            // A lone "-" does not get here; it falls through to the next branch and is kept as the
            // script path.
            throw UsageError("unknown option " + std::string(a));
        } else if (o.script.empty()) {
            o.script = a;
        } else {
            throw UsageError("one script only (got '" + o.script.string() + "' and '" +
                             std::string(a) + "')");
        }
    }
    // These two runs are settled first because they exclude both a script and the soak player; the
    // branches below may then assume that something is to be played.
    if (o.list_components || o.check_content) {
        if (o.list_components && o.check_content)
            throw UsageError("--list-components and --check-content are separate runs");
        if (!o.script.empty() || o.monkey_seed)
            throw UsageError(std::string(o.list_components ? "--list-components"
                                                           : "--check-content") +
                             " plays nothing: no script or --monkey");
    } else if (o.monkey_seed) {
        if (!o.script.empty()) throw UsageError("--monkey plays without a script");
        if (o.monkey_minutes <= 0) throw UsageError("--monkey needs --minutes");
    } else if (o.monkey_minutes > 0) {
        throw UsageError("--minutes goes with --monkey");
    }
    // Reached with all flags unset when the command line is empty, so a bare call ends in this
    // error and not in an empty run.
    if (!o.help && !o.monkey_seed && !o.list_components && !o.check_content && o.script.empty())
        throw UsageError("no script given");
    // A script never plays with the player's own progress unless told to.
    if (!have_data_dir) o.app.data_dir = user_data_folder("quorvane-sim");
    return o;
}

// The option part is written by hand and must be kept in step with parse, including its limits and
// defaults. The verbs come from Script::usage, so a new action needs no change here.
std::string SimOptions::usage() {
    return "usage: quorvane-sim [--content DIR] [--data-dir DIR] [--settings FILE] [--dt S]\n"
           "                    [--trace FILE|-] [--seed N] [--fresh] SCRIPT\n"
           "       quorvane-sim [--content DIR] [--data-dir DIR] [--settings FILE] [--dt S]\n"
           "                    [--fresh] --monkey SEED --minutes N\n"
           "       quorvane-sim --list-components\n"
           "       quorvane-sim --check-content [--content DIR]\n"
           "\n"
           "Plays the content folder's scenes headless from its build list, with a fixed step\n"
           "(default 1/60 s), running SCRIPT: one action per line, `#` starts a comment.\n"
           "Objects are named by their unique name or by path; a TARGET is a component class\n"
           "(`Class`, or `Class@object`; `GameObject@object` for the object itself).\n"
           "A value is a number, true/false, a bare word or a \"quoted string\"; a text that ends\n"
           "a line (expect text/log/event/notification) may also be left unquoted.\n"
           "Event expectations look at the analytics events logged since the previous group\n"
           "of event expectations. At the end of the script the app is killed, as by `restart`.\n"
           "Exit status: 0 when every expectation held, 1 when one failed, 2 on a script or\n"
           "set-up error.\n"
           "\n"
           "--monkey plays the game at random for N minutes of game time (taps on shown\n"
           "buttons, driving, focus and pause, service behaviour, quits and kills), checking\n"
           "every frame that no hook failed, the coins stay at or above zero and the stored\n"
           "preferences load, and at the end that every scene of the build list was reached.\n"
           "Exit status: 0 when all held, 1 with the frame and reason otherwise.\n"
           "\n"
           "--list-components prints, as JSON, every component type a scene may name, with\n"
           "its fields (name, type) and operations (name, argument kind).\n"
           "--check-content loads every scene of the build list and every prefab, and parses\n"
           "every play script in play/, without playing; it names each problem (file, object,\n"
           "component, field) and exits 1 when there is one, 0 when there is none.\n"
           "\n"
           "Actions:\n" +
           app::Script::usage(app::ScriptApp::Simulator);
}

}  // namespace qv::sim
