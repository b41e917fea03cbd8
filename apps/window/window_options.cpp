/*
 * Reads the window's command line in one pass from left to right, starting from the defaults in
 * WindowOptions and overwriting fields as their options come up. An option that needs a value
 * pulls in the next word; where that is a number, a helper converts it and the option's own branch
 * checks its limits. The first bad word ends the pass: the half-filled options are dropped and
 * `err` holds the message. A repeated option replaces the earlier value, except --screenshot,
 * which adds to a list.
 */
#include "apps/window/window_options.h"

#include <charconv>
#include <cmath>

#include "apps/common/script.h"

namespace qv::window {

namespace {

// The whole string must be one number: comparing `p` with `end` turns down "2.5s", and an empty
// string fails in from_chars itself, which neither skips leading spaces nor takes a plus sign.
bool parse_double(const std::string& s, double& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    // from_chars also reads "inf" and "nan". A NaN would slip through the callers' range tests,
    // because `<` and `>` are false for it, so it is stopped here.
    return ec == std::errc() && p == end && std::isfinite(out);
}

// For the unsigned seed a minus sign is already an error; for the int sizes "-5" parses and is
// left to the caller's range test. A number too large for `Int` fails instead of wrapping.
template <class Int>
bool parse_int(const std::string& s, Int& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

}  // namespace

std::string WindowOptionsParser::usage() {
    return "usage: quorvane [--content DIR] [--data-dir DIR] [--settings FILE] [--seed N]\n"
           "                [--script FILE] [--screenshot FILE@SECONDS]... [--frame-report]\n"
           "                [--report-from S] [--size WxH] [--fullscreen] [--fixed-dt S]\n"
           "                [--quit-after S] [--max-fps N] [--render-scale S|auto]\n"
           "  keys: arrows or WASD drive, space brakes, Escape is the back key, F11 full screen\n";
}

std::optional<WindowOptions> WindowOptionsParser::parse(const std::vector<std::string>& args,
                                                        std::string& err) {
    WindowOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves `i` on to the value, so the loop's own ++i then lands on the next option. The next
        // word is taken whatever it looks like: `--content --fullscreen` names a folder
        // "--fullscreen".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                err = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        // Help does not end the pass, so a bad option after it still makes the parse fail.
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--content") {
            if (!value(v)) return std::nullopt;
            o.content_dir = v;
        } else if (a == "--data-dir") {
            if (!value(v)) return std::nullopt;
            o.data_dir = v;
        } else if (a == "--settings") {
            if (!value(v)) return std::nullopt;
            o.settings_file = v;
        } else if (a == "--script") {
            if (!value(v)) return std::nullopt;
            o.script = v;
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            std::uint64_t seed = 0;
            if (!parse_int(v, seed)) {
                err = "--seed wants a whole number, not '" + v + "'";
                return std::nullopt;
            }
            o.seed = seed;
        } else if (a == "--screenshot") {
            if (!value(v)) return std::nullopt;
            const auto at = v.rfind('@');
            ScreenshotRequest shot;
            if (at == std::string::npos || at == 0 ||
                !parse_double(v.substr(at + 1), shot.at_seconds) || shot.at_seconds < 0) {
                err = "--screenshot wants FILE@SECONDS (like shot.png@2.5), not '" + v + "'";
                return std::nullopt;
            }
            shot.file = v.substr(0, at);
            o.screenshots.push_back(shot);
        } else if (a == "--frame-report") {
            o.frame_report = true;
        } else if (a == "--report-from") {
            if (!value(v)) return std::nullopt;
            if (!parse_double(v, o.report_from) || o.report_from < 0) {
                err = "--report-from wants seconds, not '" + v + "'";
                return std::nullopt;
            }
            // Giving a start time asks for the report as well, so --frame-report need not be
            // added.
            o.frame_report = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            // "1280x720" splits at index 4. With a second x, as in "640x480x2", the height text is
            // "480x2" and parse_int refuses it.
            const auto x = v.find('x');
            if (x == std::string::npos || !parse_int(v.substr(0, x), o.width) ||
                !parse_int(v.substr(x + 1), o.height) || o.width < 64 || o.height < 64 ||
                o.width > 16384 || o.height > 16384) {
                err = "--size wants WIDTHxHEIGHT between 64 and 16384, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--fixed-dt") {
            if (!value(v)) return std::nullopt;
            if (!parse_double(v, o.fixed_dt) || o.fixed_dt < app::Script::kMinStep ||
                o.fixed_dt > 1) {
                err = "--fixed-dt wants seconds from 0.001 to 1, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--max-fps") {
            if (!value(v)) return std::nullopt;
            // Negative values are refused because the field's default of -1 stands for "not
            // given"; 0 passes as a real choice.
            if (!parse_double(v, o.max_fps) || o.max_fps < 0 || o.max_fps > 1000) {
                err = "--max-fps wants frames a second from 0 (no cap) to 1000, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--render-scale") {
            if (!value(v)) return std::nullopt;
            std::string why;
            o.render_scale = RenderScale::parse(v, why);
            if (!o.render_scale) {
                err = "--render-scale " + why;
                return std::nullopt;
            }
        } else if (a == "--quit-after") {
            if (!value(v)) return std::nullopt;
            // 0 is the field's value for a run without end, which is had by leaving the option
            // out.
            if (!parse_double(v, o.quit_after) || o.quit_after <= 0) {
                err = "--quit-after wants a positive number of seconds, not '" + v + "'";
                return std::nullopt;
            }
        } else {
            err = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace qv::window
