/*
 * Turns JSON text or a file into a parsed document, or fails with a message that starts with the
 * file's name or the given label. A file has its size checked, is read whole into memory and then
 * takes the same path as text: size, nesting depth, parse. Both limits are tested before the
 * parser runs, so a document beyond them is not built. Hand-edited text also has its closing
 * commas blanked out and is refused if an object repeats a key.
 */
#include "engine/core/json_reader.h"

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace qv {

// Past the limit it returns early with the depth just reached: with a limit of 2, "[[[[" gives 3
// at the third bracket. The result is therefore exact only up to the limit, which is enough for a
// comparison with it.
int json_nesting(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!in_string && c == '/' && i + 1 < text.size() &&
            (text[i + 1] == '/' || text[i + 1] == '*')) {
            const bool line = text[i + 1] == '/';
            const std::size_t end = line ? text.find('\n', i) : text.find("*/", i + 2);
            // Nothing after an unclosed comment can nest, so the depth found so far stands.
            if (end == std::string_view::npos) break;
            // The loop's ++i still follows: scanning resumes after the newline of a line comment,
            // or after the '/' that ends a block comment.
            i = end + (line ? 0 : 1);
            continue;
        }
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Drops a comma that closes a list or an object ("[a, b,]"), so that a line can be added at the
// end of a list without touching the one before it. Texts and comments are left as they are.
std::string without_closing_commas(std::string text) {
    std::string out;
    out.reserve(text.size());
    std::size_t comma = std::string::npos;  // in out, of a comma that may yet close a list
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '"') {
            // A backslash steps over two characters, so an escaped quote does not end the text. If
            // the input stops right after a backslash, end lands past the size, hence the min
            // below.
            std::size_t end = i + 1;
            while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
            out.append(text, i, std::min(end + 1, text.size()) - i);
            i = end;
            comma = std::string::npos;
            continue;
        }
        if (ch == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
            const bool line = text[i + 1] == '/';
            std::size_t end = line ? text.find('\n', i) : text.find("*/", i + 2);
            end = end == std::string::npos ? text.size() : end + (line ? 0 : 2);
            out.append(text, i, end - i);
            i = end - 1;
            continue;
        }
        // A space takes the comma's place instead of the comma being erased, so the positions in
        // the parser's messages still match the given text: "[1,2,]" becomes "[1,2 ]".
        if ((ch == ']' || ch == '}') && comma != std::string::npos) out[comma] = ' ';
        if (ch == ',') {
            comma = out.size();
        } else if (ch != ' ' && ch != '\n' && ch != '\r' && ch != '\t') {
            comma = std::string::npos;
        }
        out.push_back(ch);
    }
    return out;
}

nlohmann::json parse_json_text(std::string_view text, const std::string& label,
                               const JsonLimits& limits) {
    if (text.size() > limits.max_bytes)
        throw JsonReadError(label + ": larger than " + std::to_string(limits.max_bytes) +
                            " bytes");
    // Measured before parsing: the parsed document of a hostile file would be the danger.
    if (json_nesting(text, limits.max_depth) > limits.max_depth)
        throw JsonReadError(label + ": nested more than " + std::to_string(limits.max_depth) +
                            " levels deep");
    try {
        if (limits.hand_edited) {
            // A key written twice in one object would silently keep its last value (a second
            // "columns" undoing the first), so it is refused by name.
            std::vector<std::set<std::string>> keys;
            auto once = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
                using E = nlohmann::json::parse_event_t;
                // One set of keys for each open object, innermost last, so a nested or
                // neighbouring object may use the same key again.
                if (event == E::object_start) {
                    keys.emplace_back();
                } else if (event == E::object_end) {
                    keys.pop_back();
                } else if (event == E::key && !keys.empty() &&
                           !keys.back().insert(parsed.get<std::string>()).second) {
                    // This is not a nlohmann exception, so it passes the catch below with its
                    // message unchanged.
                    throw JsonReadError(label + ": the key \"" + parsed.get<std::string>() +
                                        "\" is given twice in one object");
                }
                return true;
            };
            return nlohmann::json::parse(without_closing_commas(std::string(text)), once, true,
                                         /*ignore_comments=*/true);
        }
        // Here a comment or a closing comma is a parse error, even though the depth check above
        // skipped over comments.
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw JsonReadError(label + ": not valid JSON: " + e.what());
    }
}

nlohmann::json read_json_file(const std::filesystem::path& file, const JsonLimits& limits) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec))
        throw JsonReadError(file.string() + ": a folder, not a file");
    // A missing file is reported here: is_directory merely answered false for it, and this call
    // sets the error code afresh.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) throw JsonReadError(file.string() + ": cannot read: " + ec.message());
    if (size > limits.max_bytes)
        throw JsonReadError(file.string() + ": larger than " + std::to_string(limits.max_bytes) +
                            " bytes");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw JsonReadError(file.string() + ": cannot be opened");
    // Parsing from memory is several times faster than from the stream.
    std::string text(static_cast<std::size_t>(size), '\0');
    // Fails if the file has shrunk since its size was taken, instead of parsing a tail of zero
    // bytes.
    if (!in.read(text.data(), static_cast<std::streamsize>(size)))
        throw JsonReadError(file.string() + ": cannot be read");
    return parse_json_text(text, file.string(), limits);
}

// Only a JsonReadError becomes an empty result; another exception, such as running out of memory,
// still gets out. On success err keeps what it held.
std::optional<nlohmann::json> try_read_json_file(const std::filesystem::path& file,
                                                 std::string& err, const JsonLimits& limits) {
    try {
        return read_json_file(file, limits);
    } catch (const JsonReadError& e) {
        err = e.what();
        return std::nullopt;
    }
}

}  // namespace qv
