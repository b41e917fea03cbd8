/*
 * Scans the markup once from left to right and hands each stretch of text to a callback with the
 * colour and boldness in force. walk() does the scanning and colour() reads the value of a colour
 * tag. parse() gathers the stretches into lines and plain() joins them into one string, so both
 * agree on what counts as a tag.
 */
#include "apps/window/rich_text_runs.h"

#include <cctype>
#include <charconv>
#include <map>
#include <optional>

namespace qv::window {

namespace {

// Letter case does not matter and a matching pair of quotes is taken off. "#FF8000" gives 1,
// 0.502, 0 and keeps the alpha of 1 that `parts` starts with. On nullopt walk() leaves the tag in
// the text.
std::optional<Color> colour(std::string v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    for (auto& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::map<std::string, Color> named = {
        {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},
        {"red", {1, 0, 0, 1}},
        {"green", {0, 0.5f, 0, 1}},
        {"lime", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}},
        {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.65f, 0, 1}},
        {"cyan", {0, 1, 1, 1}},
        {"magenta", {1, 0, 1, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}},
    };
    if (auto it = named.find(v); it != named.end()) return it->second;
    if (v.size() != 7 && v.size() != 9) return std::nullopt;
    if (v[0] != '#') return std::nullopt;
    float parts[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i * 2 + 1 < v.size(); ++i) {
        unsigned n = 0;
        const char* b = v.data() + 1 + i * 2;
        auto [p, ec] = std::from_chars(b, b + 2, n, 16);
        // from_chars stops at the first character that is no hex digit, so "1G" would pass as 1
        // without the check on `p`.
        if (ec != std::errc() || p != b + 2) return std::nullopt;
        parts[i] = static_cast<float>(n) / 255.f;
    }
    return Color{parts[0], parts[1], parts[2], parts[3]};
}

// Walks the markup, calling `text` for each piece of text in its look.
template <class OnText, class OnBreak>
void walk(const std::string& m, const Color& base, OnText text, OnBreak line_break) {
    // The base colour stays at the bottom of the stack, so back() is valid even after a stray
    // </color>.
    std::vector<Color> colours{base};
    int bold = 0;
    std::size_t i = 0;
    std::string piece;
    // Must run before the look changes, since the text gathered so far belongs to the old one.
    auto flush = [&] {
        if (!piece.empty()) text(piece, colours.back(), bold > 0);
        piece.clear();
    };
    while (i < m.size()) {
        const char c = m[i];
        if (c == '\n') {
            flush();
            line_break();
            ++i;
            continue;
        }
        if (c == '<') {
            const auto close = m.find('>', i);
            if (close != std::string::npos) {
                const std::string tag = m.substr(i + 1, close - i - 1);
                bool known = true;
                if (tag == "b") {
                    flush();
                    ++bold;
                } else if (tag == "/b") {
                    flush();
                    bold = bold > 0 ? bold - 1 : 0;
                } else if (tag == "i" || tag == "/i" || tag == "/size" ||
                           tag.rfind("size=", 0) == 0) {
                    flush();
                } else if (tag.rfind("color=", 0) == 0) {
                    if (auto col = colour(tag.substr(6))) {
                        flush();
                        colours.push_back(*col);
                    } else {
                        known = false;
                    }
                } else if (tag == "/color") {
                    flush();
                    if (colours.size() > 1) colours.pop_back();
                } else {
                    known = false;
                }
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // An unknown tag gives up only its '<' here and the scan goes on just after it, so in
        // "<<b>x" the first '<' is text and the <b> still counts.
        piece += c;
        ++i;
    }
    flush();
}

}  // namespace

std::vector<std::vector<TextRun>> RichTextRuns::parse(const std::string& markup,
                                                      const Color& base) {
    // Starting with one line keeps back() valid: empty markup gives one empty line, and "a\n"
    // gives two lines.
    std::vector<std::vector<TextRun>> lines(1);
    walk(
        markup, base,
        [&](const std::string& t, const Color& c, bool b) {
            lines.back().push_back({t, c, b});
        },
        [&] { lines.emplace_back(); });
    return lines;
}

std::string RichTextRuns::plain(const std::string& markup) {
    std::string out;
    walk(
        markup, Color::white(), [&](const std::string& t, const Color&, bool) { out += t; },
        [&] { out += '\n'; });
    return out;
}

}  // namespace qv::window
