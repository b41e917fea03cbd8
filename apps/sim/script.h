#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv::sim {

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
// An argument or value: a number, true/false, else the word or string itself.
nlohmann::json token_value(const Token& t);

// One action of a script: the verb ("wait", "expect text"...) and its arguments.
struct ScriptLine {
    int number = 0;
    std::string source;  // the line as written, without its comment
    std::string verb;
    std::vector<Token> args;

    const std::string& arg(std::size_t i) const { return args.at(i).text; }
};

// A fault of the script itself, found while reading it or while running it; names the line.
class ScriptError : public std::runtime_error {
public:
    ScriptError(std::string file, int line, const std::string& message)
        : std::runtime_error(file + ":" + std::to_string(line) + ": " + message),
          file_(std::move(file)),
          line_(line),
          message_(message) {}
    int line() const { return line_; }
    const std::string& message() const { return message_; }

private:
    std::string file_;
    int line_;
    std::string message_;
};

// A simulator script: one action per line, `#` starts a comment. Every line is checked when the
// script is read (verb, number and form of the arguments), so a mistake on the last line is
// reported before the first one runs; names of objects and components are checked as they run.
class Script {
public:
    static Script parse(std::string_view text, std::string file_label);
    static Script load(const std::filesystem::path& file);

    const std::string& file() const { return file_; }
    const std::vector<ScriptLine>& lines() const { return lines_; }

    // The verbs and their arguments, one per line, for --help.
    static std::string usage();

private:
    std::string file_;
    std::vector<ScriptLine> lines_;
};

}  // namespace qv::sim
