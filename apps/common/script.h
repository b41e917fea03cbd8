#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv::app {

// A word of a script line: a bare word or a double-quoted string (quotes and backslashes inside
// one are written \" and \\).
struct Token {
    std::string text;
    bool quoted = false;
};

// The numbers, flags and values a script writes. Each reads the whole token or nothing, so a
// typo such as "1.5s" is an error rather than a silent default.
std::optional<double> token_number(const Token& t);
std::optional<long long> token_integer(const Token& t);
std::optional<bool> token_bool(const Token& t);  // true | false

// Which app plays a line: every verb means something in the simulator, a few only in front of a
// display (pixels, the back key), and a few only headless (restarting the process).
enum class ScriptApp { Simulator, Window };

// One action of a script: the verb ("wait", "expect text"...) and its arguments.
struct ScriptLine {
    int number = 0;
    std::string source;  // the line as written, without its comment
    std::string verb;
    std::vector<Token> args;

    const std::string& arg(std::size_t i) const { return args.at(i).text; }
    double number_arg(std::size_t i) const { return *token_number(args.at(i)); }
    float float_arg(std::size_t i) const { return static_cast<float>(number_arg(i)); }
};

// A fault of the script itself, found while reading it or while running it; names the line.
class ScriptError : public std::runtime_error {
public:
    ScriptError(std::string file, int line, const std::string& message)
        : std::runtime_error(file + ":" + std::to_string(line) + ": " + message),
          file_(std::move(file)),
          line_(line),
          message_(message) {}
    const std::string& file() const { return file_; }
    int line() const { return line_; }
    const std::string& message() const { return message_; }

private:
    std::string file_;
    int line_;
    std::string message_;
};

// A script for either app: one action per line, `#` starts a comment. Every line is checked when
// the script is read (verb, number and form of the arguments), so a mistake on the last line is
// reported before the first one runs; names of objects and components are checked as they run.
class Script {
public:
    // The longest a script may hold the game: one wait (or drive, brake, hold), one `frames`,
    // and the frames of the whole script at its step. Beyond them a run would look like a hang.
    static constexpr double kMaxWaitSeconds = 3600;
    static constexpr long long kMaxFrames = 1'000'000;
    // A fixed step (--dt, --fixed-dt) finer than this makes a second of game time an age.
    static constexpr double kMinStep = 0.001;

    static Script parse(std::string_view text, std::string file_label);
    // Reads and checks a script file; a ScriptError names the file and line of the first fault.
    static Script load(const std::filesystem::path& file);

    // Checks the script for one app before it plays: a verb the app cannot play is an error, or,
    // for the window, skipped with the note returned; with a fixed `step` (seconds a frame) the
    // frames of the whole script must stay within kMaxFrames.
    std::vector<std::string> check_for(ScriptApp app, std::optional<double> step) const;
    // Whether the app plays this line (after check_for, the others are the skipped ones).
    static bool plays(ScriptApp app, const ScriptLine& line);

    const std::string& file() const { return file_; }
    const std::vector<ScriptLine>& lines() const { return lines_; }

    // The verbs and their arguments, one per line, for --help.
    static std::string usage(ScriptApp app);

private:
    std::string file_;
    std::vector<ScriptLine> lines_;
};

// A text of the script or the game shown back in a message: JSON-quoted, with bytes that are not
// UTF-8 replaced, since scripts and content are outside input.
std::string json_quoted(std::string_view text);

}  // namespace qv::app
