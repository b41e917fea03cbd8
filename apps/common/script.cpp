/*
 * Turns the text of a script into checked lines and answers, per app, which of them can be played.
 * Script::load() reads a file for parse(), which splits a line into tokens, looks its verb up in
 * the table of verbs(), and tests the arguments against that entry before the line is kept. The
 * same table drives plays(), check_for() and usage(), so one entry decides the arity, ranges, apps
 * and help text of a verb. A fault throws a ScriptError naming the line, so code that plays a kept
 * line may read the numbers its entry declares without testing them again.
 */
#include "apps/common/script.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

namespace qv::app {

namespace {

// from_chars reports where it stopped, and anything short of the end is refused: "1.5s" stops at
// the "s". It also accepts "inf" and "nan", which token_number() filters out afterwards.
std::optional<double> any_number(const Token& t) {
    if (t.quoted || t.text.empty()) return std::nullopt;
    double v = 0;
    const char* end = t.text.data() + t.text.size();
    auto [p, ec] = std::from_chars(t.text.data(), end, v);
    if (ec != std::errc() || p != end) return std::nullopt;
    return v;
}

// Seconds and Float are read as doubles and played as the game's floats or clock, so each has
// its range: a float holds neither 1e300 nor 1e-50, and an hour-long wait looks like a hang.
enum class Arg { Any, Seconds, Count, Float, Day, Choice };

struct ArgSpec {
    Arg kind = Arg::Any;
    std::vector<std::string_view> choices = {};
};

// Who plays a verb.
enum Apps : unsigned { kSim = 1, kWindow = 2, kBoth = kSim | kWindow };

// Entries of verbs() fill these fields by position, so a new field belongs at the end or every
// entry shifts.
struct VerbSpec {
    std::string_view verb;
    std::string_view usage;
    std::vector<ArgSpec> args;
    std::size_t optional = 0;  // trailing arguments that may be left out
    // The last argument is a text that may also be written bare, as the rest of the line (its
    // words joined by single spaces).
    bool rest = false;
    unsigned apps = kBoth;
    // Seconds the verb holds the game, from its last argument.
    bool timed = false;
};

const ArgSpec kAny{Arg::Any};
const ArgSpec kSeconds{Arg::Seconds};
const ArgSpec kCount{Arg::Count};
const ArgSpec kFloat{Arg::Float};

// The words are kept as views in a table that lives as long as the program, so pass string
// literals only.
ArgSpec choice(std::vector<std::string_view> words) {
    return {Arg::Choice, std::move(words)};
}

// Built on the first call and unchanged afterwards, which keeps the pointers from find_verb()
// valid. A new verb also needs a branch in ScriptRunner::execute() or check(), otherwise it parses
// and then stops the script as unknown. A timed verb must take its seconds as the last argument,
// since check_for() reads them there.
const std::vector<VerbSpec>& verbs() {
    static const std::vector<VerbSpec> table = {
        {"wait", "wait SECONDS", {kSeconds}, 0, false, kBoth, true},
        {"frames", "frames COUNT", {kCount}},
        {"call", "call TARGET OPERATION [ARG]", {kAny, kAny, kAny}, 1},
        {"tap", "tap OBJECT", {kAny}},
        {"enter", "enter TRIGGER [COLLIDER]", {kAny, kAny}, 1},
        {"focus", "focus on|off", {choice({"on", "off"})}},
        {"pause", "pause on|off", {choice({"on", "off"})}},
        {"touch",
         "touch began|moved|stationary|ended|cancelled X Y",
         {choice({"began", "moved", "stationary", "ended", "cancelled", "canceled"}), kFloat,
          kFloat}},
        {"axis", "axis NAME VALUE", {kAny, kFloat}},
        {"mouse", "mouse BUTTON down|up", {kCount, choice({"down", "up"})}},
        {"pref",
         "pref int|float|string KEY VALUE",
         {choice({"int", "float", "string"}), kAny, kAny}},
        {"restart", "restart", {}, 0, false, kSim},
        {"drive", "drive THROTTLE STEER SECONDS", {kFloat, kFloat, kSeconds}, 0, false, kBoth,
         true},
        {"brake", "brake SECONDS", {kSeconds}, 0, false, kBoth, true},
        {"drive-to", "drive-to OBJECT [SPEED]", {kAny, kFloat}, 1},
        {"set", "set NAME VALUE", {kAny, kAny}},
        {"close-ad", "close-ad", {}},
        {"claim", "claim DAY", {ArgSpec{Arg::Day}}},
        {"back", "back", {}, 0, false, kWindow},
        {"click", "click X Y", {kFloat, kFloat}, 0, false, kWindow},
        {"hold", "hold X Y SECONDS", {kFloat, kFloat, kSeconds}, 0, false, kWindow, true},
        {"expect active", "expect active OBJECT", {kAny}},
        {"expect inactive", "expect inactive OBJECT", {kAny}},
        {"expect text", "expect text OBJECT \"TEXT\"", {kAny, kAny}, 0, true},
        {"expect interactable",
         "expect interactable OBJECT true|false",
         {kAny, choice({"true", "false"})}},
        {"expect pref", "expect pref KEY VALUE|absent", {kAny, kAny}},
        {"expect scene", "expect scene NAME", {kAny}},
        {"expect timescale", "expect timescale VALUE", {kFloat}},
        {"expect log", "expect log \"TEXT\"", {kAny}, 0, true},
        {"expect near",
         "expect near OBJECT X Y Z TOLERANCE",
         {kAny, kFloat, kFloat, kFloat, kFloat}},
        {"expect event", "expect event \"NAME\"", {kAny}, 0, true},
        {"expect no-event", "expect no-event \"NAME\"", {kAny}, 0, true},
        {"expect ad",
         "expect ad banner|rectangle shown|hidden",
         {choice({"banner", "rectangle"}), choice({"shown", "hidden"})}},
        {"expect notification", "expect notification TITLE", {kAny}, 0, true},
        {"expect layout", "expect layout", {}},
    };
    return table;
}

const VerbSpec* find_verb(std::string_view verb) {
    for (auto& v : verbs())
        if (v.verb == verb) return &v;
    return nullptr;
}

unsigned bit(ScriptApp app) {
    return app == ScriptApp::Simulator ? kSim : kWindow;
}

std::string join(const std::vector<std::string_view>& words, std::string_view sep) {
    std::string out;
    for (auto& w : words) {
        if (!out.empty()) out += sep;
        out += w;
    }
    return out;
}

// Splits a line into tokens; stops at a `#` outside quotes.
std::vector<Token> tokenize(std::string_view line, const std::string& file, int number) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // A carriage return counts as a blank because parse() cuts lines at the newline only,
        // which leaves one at the end of each line of a CRLF file.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Tested only where a token begins: `a #b` ends after "a", while `a#b` is one word.
        if (c == '#') break;
        Token t;
        if (c == '"') {
            // Set even when nothing stands between the quotes, so "" is a real argument with empty
            // text and not a missing one.
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    // Only a quote or a backslash may follow a backslash; the length test comes
                    // first so that a line ending in one does not read past its end.
                    if (i >= line.size() || (line[i] != '"' && line[i] != '\\'))
                        throw ScriptError(file, number, "in a string, a backslash is written \\\\");
                    d = line[i++];
                }
                t.text += d;
            }
            if (!closed) throw ScriptError(file, number, "a string is not closed with \"");
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                throw ScriptError(file, number, "a string must be followed by a space");
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                if (line[i] == '"')
                    throw ScriptError(file, number,
                                      "a quote inside a word; put the whole value in quotes");
                t.text += line[i++];
            }
        }
        out.push_back(std::move(t));
    }
    return out;
}

// An empty result means the token is accepted; otherwise it is the message, to which parse() adds
// the usage of the verb.
std::string check_arg(const ArgSpec& def, const Token& t) {
    switch (def.kind) {
        case Arg::Any:
            return {};
        case Arg::Seconds:
            if (auto v = token_number(t); v && *v >= 0 && *v <= Script::kMaxWaitSeconds) return {};
            return "expected a number of seconds from 0 to " +
                   std::to_string(static_cast<int>(Script::kMaxWaitSeconds)) + ", got '" +
                   t.text + "'";
        case Arg::Count:
            if (auto v = token_integer(t); v && *v >= 0 && *v <= Script::kMaxFrames) return {};
            return "expected a whole number from 0 to " + std::to_string(Script::kMaxFrames) +
                   ", got '" + t.text + "'";
        case Arg::Day:
            // The upper bound also keeps the number well inside an int, to which the `claim`
            // action casts it.
            if (auto v = token_integer(t); v && *v >= 1 && *v <= 366) return {};
            return "expected a day number (1 or more), got '" + t.text + "'";
        case Arg::Float: {
            auto v = token_number(t);
            if (!v) return "expected a number, got '" + t.text + "'";
            const double a = std::fabs(*v);
            // For a float, min() is the smallest positive normal value and not the lowest one,
            // hence the test on the magnitude: -5 is judged as 5 and passes, 1e-40 is refused, and
            // 0 needs its own case.
            if (a == 0 || (a >= std::numeric_limits<float>::min() &&
                           a <= std::numeric_limits<float>::max()))
                return {};
            return "the number '" + t.text +
                   "' is out of the game's range (0, or 1.2e-38 to 3.4e38 either way)";
        }
        case Arg::Choice:
            // Choices are keywords, so a quoted "on" is refused where a bare on is accepted.
            if (!t.quoted)
                for (auto& w : def.choices)
                    if (t.text == w) return {};
            return "expected " + join(def.choices, " or ") + ", got '" + t.text + "'";
    }
    return {};
}

// Checks that belong to one verb only.
std::string check_line(const ScriptLine& l) {
    // Runs after the arity and argument checks of parse(), which is what allows number_arg(1) and
    // args[2] to be read here without a test. SPEED may be left out, hence the size test.
    if (l.verb == "drive-to" && l.args.size() > 1 && !(l.number_arg(1) > 0))
        return "drive-to: SPEED is in km/h and above 0, got '" + l.arg(1) + "'";
    if (l.verb == "pref") {
        const Token& v = l.args[2];
        if (l.arg(0) == "int") {
            // token_integer() reads a long long, so 2147483648 parses and is turned away here,
            // before the `pref` action casts the value to an int.
            auto n = token_integer(v);
            if (!n || *n < std::numeric_limits<std::int32_t>::min() ||
                *n > std::numeric_limits<std::int32_t>::max())
                return "expected a 32-bit whole number, got '" + v.text + "'";
        } else if (l.arg(0) == "float") {
            // inf and nan pass, so that a script can check that the store refuses them.
            if (!any_number(v)) return "expected a number, got '" + v.text + "'";
        }
    }
    return {};
}

}  // namespace

std::optional<double> token_number(const Token& t) {
    auto v = any_number(t);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Digits with an optional minus sign: "1.0" stops at the point and "1e3" at the "e", so both give
// nothing, as does a value too large for a long long.
std::optional<long long> token_integer(const Token& t) {
    if (t.quoted || t.text.empty()) return std::nullopt;
    long long v = 0;
    const char* end = t.text.data() + t.text.size();
    auto [p, ec] = std::from_chars(t.text.data(), end, v);
    if (ec != std::errc() || p != end) return std::nullopt;
    return v;
}

std::optional<bool> token_bool(const Token& t) {
    if (t.quoted) return std::nullopt;
    if (t.text == "true") return true;
    if (t.text == "false") return false;
    return std::nullopt;
}

// The dump stays on one line and keeps UTF-8 characters as they are. The replace handler matters
// because the default one throws on invalid UTF-8, which would lose the message being built.
std::string json_quoted(std::string_view text) {
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Script Script::parse(std::string_view text, std::string file_label) {
    Script s;
    s.file_ = std::move(file_label);
    std::size_t pos = 0;
    int number = 0;
    // The bound is inclusive, and the last line moves pos to one past the size, so text after the
    // final newline is read too. For "a\nb" pos goes 0, 2, 4 and the loop ends; an empty text
    // gives one blank line and no actions.
    while (pos <= text.size()) {
        auto nl = text.find('\n', pos);
        std::string_view raw =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++number;
        auto tokens = tokenize(raw, s.file_, number);
        if (tokens.empty()) continue;

        ScriptLine line;
        line.number = number;
        for (auto& t : tokens) {
            // Rebuilt from the tokens, so runs of blanks shrink to one space and a quoted token
            // gets its quotes and escapes back.
            if (!line.source.empty()) line.source += ' ';
            line.source += t.quoted ? json_quoted(t.text) : t.text;
        }
        if (tokens[0].quoted) throw ScriptError(s.file_, number, "a line starts with an action");
        std::size_t first_arg = 1;
        line.verb = tokens[0].text;
        if (line.verb == "expect") {
            if (tokens.size() < 2 || tokens[1].quoted)
                throw ScriptError(s.file_, number, "expect what? (active, text, pref, scene...)");
            // An expectation has a two-word verb: `expect text Title Hi` becomes the verb "expect
            // text" with its arguments starting at the third token.
            line.verb += " " + tokens[1].text;
            first_arg = 2;
        }
        const VerbSpec* def = find_verb(line.verb);
        if (!def) throw ScriptError(s.file_, number, "unknown action '" + line.verb + "'");
        line.args.assign(tokens.begin() + static_cast<std::ptrdiff_t>(first_arg), tokens.end());
        // Joins the surplus words into the last argument. `expect text Title Game over` has three
        // arguments for two places, so "Game" and "over" become "Game over", marked as quoted
        // because it is a text. With no surplus the last token stays as written.
        if (def->rest && line.args.size() > def->args.size()) {
            Token text{"", true};
            for (std::size_t i = def->args.size() - 1; i < line.args.size(); ++i) {
                if (line.args[i].quoted)
                    throw ScriptError(s.file_, number, "quote the whole text or none of it");
                text.text += (text.text.empty() ? "" : " ") + line.args[i].text;
            }
            line.args.resize(def->args.size() - 1);
            line.args.push_back(std::move(text));
        }
        std::size_t n = line.args.size();
        // With one optional argument out of two, `drive-to` accepts one (1 + 1 is not below 2) and
        // refuses none (0 + 1 is).
        if (n > def->args.size() || n + def->optional < def->args.size())
            throw ScriptError(s.file_, number, "usage: " + std::string(def->usage));
        // Stops at the arguments given, so an optional one that was left out is not checked.
        for (std::size_t i = 0; i < n; ++i)
            if (auto err = check_arg(def->args[i], line.args[i]); !err.empty())
                throw ScriptError(s.file_, number,
                                  err + " (usage: " + std::string(def->usage) + ")");
        if (auto err = check_line(line); !err.empty()) throw ScriptError(s.file_, number, err);
        s.lines_.push_back(std::move(line));
    }
    return s;
}

Script Script::load(const std::filesystem::path& file) {
    std::error_code ec;
    // A folder opens as an empty stream on some systems and would pass as an empty script.
    if (!std::filesystem::is_regular_file(file, ec))
        throw ScriptError(file.string(), 0,
                          std::filesystem::is_directory(file, ec)
                              ? "cannot read the script: it is a folder, not a file"
                              : "cannot read the script: no such file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ScriptError(file.string(), 0, "cannot read the script");
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw ScriptError(file.string(), 0, "cannot read the script");
    return parse(ss.str(), file.string());
}

// A verb that is not in the table is played by neither app.
bool Script::plays(ScriptApp app, const ScriptLine& line) {
    const VerbSpec* def = find_verb(line.verb);
    return def && (def->apps & bit(app));
}

std::vector<std::string> Script::check_for(ScriptApp app, std::optional<double> step) const {
    std::vector<std::string> notes;
    double frames = 0;
    for (const ScriptLine& l : lines_) {
        // Lines enter lines_ only through parse(), which has already found the verb, so the lookup
        // succeeds here.
        const VerbSpec* def = find_verb(l.verb);
        if (!(def->apps & bit(app))) {
            // Pixels and the back key mean nothing headless, so a simulator script that uses
            // them is wrong; a restart in front of a player is left out, as an expectation is not.
            if (app == ScriptApp::Simulator)
                throw ScriptError(file_, l.number,
                                  "'" + l.verb + "' needs the window (the simulator has no display)");
            notes.push_back(file_ + ":" + std::to_string(l.number) + ": '" + l.verb +
                            "' is for the simulator; the window skips it");
            // A skipped line leaves before the count below, since it takes no frames in this app.
            continue;
        }
        // Frames can only be predicted from a fixed step, which must be above 0 as it divides the
        // seconds below. A timed line is rounded up to whole frames: `wait 1.1` at a step of 0.25
        // is 4.4 and counts as 5.
        if (!step) continue;
        if (l.verb == "frames")
            frames += static_cast<double>(*token_integer(l.args[0]));
        else if (def->timed)
            frames += std::ceil(l.number_arg(l.args.size() - 1) / *step);
        // Tested after each line so that the error names the one that crosses the limit: of two
        // `frames 600000` lines the second is reported, at 1200000. A total of exactly kMaxFrames
        // passes.
        if (frames > static_cast<double>(kMaxFrames))
            throw ScriptError(file_, l.number,
                              "the script would run more than " + std::to_string(kMaxFrames) +
                                  " frames of " + nlohmann::json(*step).dump() +
                                  " s by here; make it shorter or the step longer");
    }
    return notes;
}

std::string Script::usage(ScriptApp app) {
    std::string out;
    for (auto& v : verbs()) {
        if (!(v.apps & bit(app))) continue;
        out += "  ";
        out += v.usage;
        out += '\n';
    }
    return out;
}

}  // namespace qv::app
