/*
 * Turns script text into a list of checked actions, then plays that list against a ScriptHost from
 * the frame loop. Loading splits each line into words and checks the arguments of the verbs the
 * window knows, so a bad line stops the load and not the run. Playing is a small state machine:
 * `next_` is the next action, `until_` the time a timed action ends and `frames_left_` a count of
 * frames, and while either wait is on no further action starts. Axes and a pixel held by a timed
 * action are remembered until its time is up.
 */
#include "apps/window/window_script.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace qv::window {

namespace {

bool number(const std::string& s, double& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

bool whole(const std::string& s, long long& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// Words of a line; a double-quoted string is one word (\" and \\ inside it), and `#` outside
// quotes starts a comment. False for a string left open.
bool split(const std::string& line, std::vector<std::string>& out) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // The file is read in binary and getline strips only the newline, so the carriage return
        // of a Windows line ending has to count as a blank.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Tested only where a word would start: `tap Menu#2` keeps its "#2", while `tap Menu #2`
        // loses it.
        if (c == '#') break;
        std::string w;
        if (c == '"') {
            bool closed = false;
            for (++i; i < line.size();) {
                const char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // A backslash before any other character stays in the text as it is, so "a\b"
                // keeps all three characters.
                if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    w += line[i++];
                    continue;
                }
                w += d;
            }
            if (!closed) return false;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                w += line[i++];
        }
        // An empty pair of quotes still adds a word, which is how a script passes an empty
        // argument.
        out.push_back(std::move(w));
    }
    return true;
}

}  // namespace

std::optional<WindowScript> WindowScript::load(const std::filesystem::path& file,
                                               std::string& err) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        err = file.string() + ": cannot read the script";
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parse(ss.str(), file.string(), err);
}

// step() converts the stored words again without testing the result, so the arguments of a new
// verb must be checked here.
std::optional<WindowScript> WindowScript::parse(const std::string& text, const std::string& label,
                                                std::string& err) {
    WindowScript s;
    s.label_ = label;
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines count too, so the number in a message is the line's number in the
    // text.
    int n = 0;
    while (std::getline(lines, line)) {
        ++n;
        auto fail = [&](const std::string& why) {
            err = label + ":" + std::to_string(n) + ": " + why;
            return std::nullopt;
        };
        std::vector<std::string> words;
        if (!split(line, words)) return fail("a quoted text is not closed");
        if (words.empty()) continue;
        Action a;
        a.line = n;
        a.verb = words[0];
        a.args.assign(words.begin() + 1, words.end());
        // The simulator's two-word verbs ("expect text") are skipped whole below.
        double v = 0;
        long long k = 0;
        if (a.verb == "wait") {
            if (a.args.size() != 1 || !number(a.args[0], v) || v < 0)
                return fail("wait wants one number of seconds");
        } else if (a.verb == "frames") {
            if (a.args.size() != 1 || !whole(a.args[0], k) || k < 0)
                return fail("frames wants one whole number");
        } else if (a.verb == "tap") {
            if (a.args.size() != 1) return fail("tap wants one object name or path");
        } else if (a.verb == "call") {
            if (a.args.size() < 2 || a.args.size() > 3)
                return fail("call wants TARGET OPERATION [ARG]");
        } else if (a.verb == "drive") {
            if (a.args.size() != 3) return fail("drive wants VERTICAL HORIZONTAL SECONDS");
            // The two axis values may be negative and are not limited to a range here; only the
            // seconds have a lower bound.
            for (auto& x : a.args)
                if (!number(x, v)) return fail("drive: '" + x + "' is not a number");
            if (number(a.args[2], v) && v < 0) return fail("drive: seconds must not be negative");
        } else if (a.verb == "brake") {
            if (a.args.size() != 1 || !number(a.args[0], v) || v < 0)
                return fail("brake wants one number of seconds");
        } else if (a.verb == "set") {
            if (a.args.size() != 2) return fail("set wants NAME VALUE");
        } else if (a.verb == "back" || a.verb == "close-ad") {
            if (!a.args.empty()) return fail(a.verb + " takes nothing");
        } else if (a.verb == "click" || a.verb == "hold") {
            const std::size_t want = a.verb == "click" ? 2 : 3;
            if (a.args.size() != want)
                return fail(a.verb == "click" ? "click wants X Y" : "hold wants X Y SECONDS");
            // One test serves the pixels and the time, as none may be negative. Fractions pass,
            // and the window's size is not known here, so it is not checked.
            for (auto& x : a.args)
                if (!number(x, v) || v < 0)
                    return fail(a.verb + ": '" + x + "' is not a pixel or a time");
        } else {
            // An unknown verb is no error, and a misspelt one lands here as well; the entry in
            // `skipped_` is its only trace.
            s.skipped_.push_back(label + ":" + std::to_string(n) + ": '" + a.verb +
                                 "' is for the simulator; the window skips it");
            continue;
        }
        s.actions_.push_back(std::move(a));
    }
    return s;
}

// Forgetting what was held makes a second call do nothing, so step() can call this after a plain
// `wait` too.
void WindowScript::let_go(ScriptHost& host) {
    for (const auto& axis : held_axes_) host.set_axis(axis, 0);
    held_axes_.clear();
    if (held_pixel_) host.release(held_pixel_->first, held_pixel_->second);
    held_pixel_.reset();
}

void WindowScript::step(double now, ScriptHost& host) {
    // `frames 3` read on frame 10 leaves 3; frames 11 and 12 count it down to 2 and 1 and return,
    // and frame 13 reaches 0 and goes on to the next action.
    if (frames_left_ > 0 && --frames_left_ > 0) return;
    for (;;) {
        if (until_ >= 0) {
            // The small margin keeps rounding in the summed clock from costing an extra frame.
            // Times end on a frame: with steps of 0.1 s, `wait 0.25` ends on the third step.
            if (now + 1e-9 < until_) return;
            until_ = -1;
            // Comes before the next action is taken, so of two `drive` lines in a row the first is
            // zeroed and the second set within the same step.
            let_go(host);
        }
        if (frames_left_ > 0) return;
        // Tested after the release above, so a timed action on the last line is still let go, as
        // long as step() is called until done() is true.
        if (next_ >= actions_.size()) return;
        // Advanced before the action runs: one that fails is noted and passed over, not tried
        // again on the next frame.
        const Action& a = actions_[next_++];
        const std::string where = label_ + ":" + std::to_string(a.line) + ": ";
        std::string err;
        if (a.verb == "wait") {
            // Counted from this frame's time, not from when the action before was due, so any
            // overshoot adds up along the script. `wait 0` is over on the next turn of the loop,
            // within the same frame.
            until_ = now + std::stod(a.args[0]);
        } else if (a.verb == "frames") {
            // This frame's step is the first of them.
            frames_left_ = std::stoll(a.args[0]);
        } else if (a.verb == "tap") {
            if (!host.tap(a.args[0], err)) host.note(where + err);
        } else if (a.verb == "call") {
            // Stays empty when the script gives no argument, which the host can tell apart from an
            // empty quoted one.
            std::optional<std::string> arg;
            if (a.args.size() > 2) arg = a.args[2];
            if (!host.call(a.args[0], a.args[1], arg, err)) host.note(where + err);
        } else if (a.verb == "drive") {
            host.set_axis("Vertical", std::stof(a.args[0]));
            host.set_axis("Horizontal", std::stof(a.args[1]));
            // Nothing held is lost by overwriting the list, since let_go() has emptied it before a
            // new action can start.
            held_axes_ = {"Vertical", "Horizontal"};
            until_ = now + std::stod(a.args[2]);
        } else if (a.verb == "brake") {
            host.set_axis("Brake", 1);
            held_axes_ = {"Brake"};
            until_ = now + std::stod(a.args[0]);
        } else if (a.verb == "set") {
            if (!host.set_service(a.args[0], a.args[1], err)) host.note(where + err);
        } else if (a.verb == "close-ad") {
            if (!host.close_ad(err)) host.note(where + err);
        } else if (a.verb == "back") {
            host.back();
        } else if (a.verb == "click") {
            host.click(std::stof(a.args[0]), std::stof(a.args[1]));
        } else if (a.verb == "hold") {
            const float x = std::stof(a.args[0]), y = std::stof(a.args[1]);
            host.press(x, y);
            // The point is kept so that the release comes at the same pixel as the press.
            held_pixel_ = {x, y};
            until_ = now + std::stod(a.args[2]);
        }
    }
}

}  // namespace qv::window
