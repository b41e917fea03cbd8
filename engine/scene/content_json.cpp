#include "engine/scene/content_json.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qv {

namespace {

using json = nlohmann::json;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the UTF-8 sequence at p as the general reader accepts it (no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0.
int utf8_length(const char* p, const char* end) {
    auto at = [&](int i) { return static_cast<unsigned char>(p[i]); };
    auto within = [&](int i, unsigned lo, unsigned hi) {
        return p + i < end && at(i) >= lo && at(i) <= hi;
    };
    const unsigned c = at(0);
    if (c >= 0xC2 && c <= 0xDF) return within(1, 0x80, 0xBF) ? 2 : 0;
    if (c == 0xE0) return within(1, 0xA0, 0xBF) && within(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return within(1, 0x80, 0xBF) && within(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xED) return within(1, 0x80, 0x9F) && within(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0)
        return within(1, 0x90, 0xBF) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3)
        return within(1, 0x80, 0xBF) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    if (c == 0xF4)
        return within(1, 0x80, 0x8F) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
}

// Recursive descent over the text in place. Every step answers false where the general reader
// would fail or might read the text otherwise; the caller then leaves the text to it.
class Reader {
public:
    Reader(std::string_view text, int max_depth)
        : p_(text.data()), end_(text.data() + text.size()), max_depth_(max_depth) {}

    bool document(json& out) {
        // A byte order mark.
        if (p_ < end_ && static_cast<unsigned char>(*p_) == 0xEF) return false;
        return skip() && value(out, 0) && skip() && p_ == end_;
    }

private:
    // Whitespace and comments.
    bool skip() {
        while (p_ < end_) {
            const char c = *p_;
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                ++p_;
                continue;
            }
            if (c != '/') return true;
            if (p_ + 1 >= end_) return false;
            if (p_[1] == '/') {
                // The general reader ends a line comment at a lone '\r' too, where the comma
                // remover does not: such a text is left to it.
                const char* q = p_ + 2;
                while (q < end_ && *q != '\n') {
                    if (*q == '\r' && !(q + 1 < end_ && q[1] == '\n')) return false;
                    ++q;
                }
                p_ = q;
                continue;
            }
            if (p_[1] != '*') return false;
            const char* q = p_ + 2;
            while (!(q + 1 < end_ && q[0] == '*' && q[1] == '/')) {
                if (q + 1 >= end_) return false;
                ++q;
            }
            p_ = q + 2;
        }
        return true;
    }

    bool literal(const char* word, std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
        p_ += n;
        return true;
    }

    bool value(json& out, int depth) {
        if (p_ >= end_) return false;
        switch (*p_) {
        case '{': return object(out, depth + 1);
        case '[': return array(out, depth + 1);
        case '"': {
            std::string s;
            if (!text(s)) return false;
            out = std::move(s);
            return true;
        }
        case 't':
            if (!literal("true", 4)) return false;
            out = true;
            return true;
        case 'f':
            if (!literal("false", 5)) return false;
            out = false;
            return true;
        case 'n':
            if (!literal("null", 4)) return false;
            out = nullptr;
            return true;
        default: return number(out);
        }
    }

    // After an element: the list goes on (true, more) or closes, a closing comma included.
    bool next(char close, bool& more) {
        if (!skip() || p_ >= end_) return false;
        if (*p_ == close) {
            ++p_;
            more = false;
            return true;
        }
        if (*p_ != ',') return false;
        ++p_;
        if (!skip() || p_ >= end_) return false;
        more = *p_ != close;
        if (!more) ++p_;
        return true;
    }

    bool object(json& out, int depth) {
        if (depth > max_depth_) return false;
        ++p_;
        out = json(json::value_t::object);
        auto& members = out.get_ref<json::object_t&>();
        if (!skip() || p_ >= end_) return false;
        if (*p_ == '}') {
            ++p_;
            return true;
        }
        for (bool more = true; more;) {
            if (p_ >= end_ || *p_ != '"') return false;
            std::string key;
            if (!text(key) || !skip() || p_ >= end_ || *p_ != ':') return false;
            ++p_;
            if (!skip()) return false;
            // A key given twice is a mistake; the general reader names it.
            auto [at, fresh] = members.try_emplace(std::move(key));
            if (!fresh || !value(at->second, depth) || !next('}', more)) return false;
        }
        return true;
    }

    bool array(json& out, int depth) {
        if (depth > max_depth_) return false;
        ++p_;
        out = json(json::value_t::array);
        auto& items = out.get_ref<json::array_t&>();
        if (!skip() || p_ >= end_) return false;
        if (*p_ == ']') {
            ++p_;
            return true;
        }
        for (bool more = true; more;) {
            items.emplace_back();
            if (!value(items.back(), depth) || !next(']', more)) return false;
        }
        return true;
    }

    bool text(std::string& out) {
        ++p_;
        const char* start = p_;
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.assign(start, p_);
                ++p_;
                return true;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80) break;
            ++p_;
        }
        out.assign(start, p_);
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                if (p_ + 1 >= end_) return false;
                char e;
                switch (p_[1]) {
                case '"': e = '"'; break;
                case '\\': e = '\\'; break;
                case '/': e = '/'; break;
                case 'b': e = '\b'; break;
                case 'f': e = '\f'; break;
                case 'n': e = '\n'; break;
                case 'r': e = '\r'; break;
                case 't': e = '\t'; break;
                default: return false;  // \u and faults: the general reader's
                }
                out.push_back(e);
                p_ += 2;
                continue;
            }
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
                ++p_;
                continue;
            }
            const int n = utf8_length(p_, end_);
            if (!n) return false;
            out.append(p_, static_cast<std::size_t>(n));
            p_ += n;
        }
        return false;
    }

    // As the general reader types them: a whole number without a sign is unsigned, with one
    // signed, anything with a fraction or an exponent a double.
    bool number(json& out) {
        const char* start = p_;
        const char* q = p_;
        const bool negative = q < end_ && *q == '-';
        if (negative) ++q;
        if (q >= end_) return false;
        if (*q == '0') {
            ++q;
        } else if (*q >= '1' && *q <= '9') {
            while (q < end_ && is_digit(*q)) ++q;
        } else {
            return false;
        }
        const char* whole_end = q;
        bool fractional = false;
        if (q < end_ && *q == '.') {
            fractional = true;
            ++q;
            if (q >= end_ || !is_digit(*q)) return false;
            while (q < end_ && is_digit(*q)) ++q;
        }
        if (q < end_ && (*q == 'e' || *q == 'E')) {
            fractional = true;
            ++q;
            if (q < end_ && (*q == '+' || *q == '-')) ++q;
            if (q >= end_ || !is_digit(*q)) return false;
            while (q < end_ && is_digit(*q)) ++q;
        }
        p_ = q;
        if (!fractional) {
            const char* digits = start + (negative ? 1 : 0);
            if (whole_end - digits > 18) return false;  // near the integer range's end
            std::uint64_t v = 0;
            for (const char* d = digits; d < whole_end; ++d)
                v = v * 10 + static_cast<std::uint64_t>(*d - '0');
            if (negative)
                out = -static_cast<std::int64_t>(v);
            else
                out = v;
            return true;
        }
        // strtod as the general reader calls it, on a copy that ends where the number does.
        char buffer[64];
        const auto n = static_cast<std::size_t>(q - start);
        if (n >= sizeof buffer) return false;
        std::memcpy(buffer, start, n);
        buffer[n] = '\0';
        char* stop = nullptr;
        errno = 0;
        const double v = std::strtod(buffer, &stop);
        // Out of range, or a decimal point that is not '.' where the locale says otherwise.
        if (errno != 0 || stop != buffer + n || !std::isfinite(v)) return false;
        out = v;
        return true;
    }

    const char* p_;
    const char* end_;
    int max_depth_;
};

}  // namespace

std::optional<nlohmann::json> parse_content_json(std::string_view text, int max_depth) {
    json out;
    if (!Reader(text, max_depth).document(out)) return std::nullopt;
    return out;
}

}  // namespace qv
