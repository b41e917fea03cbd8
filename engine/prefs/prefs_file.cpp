/*
 * Converts the value map to JSON text and back, and holds the UTF-8 check that the setters and the
 * reader share. encode() sorts the values into one section per type. decode() lets the JSON parser
 * report events to StrictReader, a state machine that checks each one and stores values as they
 * arrive; the section decides the type, so a 5 under "float" becomes a float. The result reaches
 * the caller only once the whole text has passed.
 */
#include "engine/prefs/prefs_file.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

namespace qv {

namespace {

using json = nlohmann::json;

// These names are part of the file format. Renaming one makes existing files fail as having an
// unknown member.
constexpr std::string_view kFormatKey = "format";
constexpr std::string_view kIntKey = "int";
constexpr std::string_view kFloatKey = "float";
constexpr std::string_view kStringKey = "string";

// Reads the file straight into the value map, checking the shape as it goes. Nothing deeper than
// a section is ever built, so a hostile file cannot make the parser nest or allocate without
// bound.
class StrictReader {
  public:
    explicit StrictReader(PrefsValues& out) : out_(out) {}

    // Holds the reason given by the first callback that refused. The parser stops as soon as a
    // callback returns false.
    const std::string& why() const { return why_; }
    bool format_seen() const { return format_seen_; }

    bool null() { return wrong("a null value"); }
    bool boolean(bool) { return wrong("a true/false value"); }
    // The parser sends negative whole numbers here and the others to number_unsigned(); both end
    // up in integer().
    bool number_integer(json::number_integer_t v) { return integer(v, false); }
    bool number_unsigned(json::number_unsigned_t v) {
        // Such a value would not survive the cast to a signed 64-bit integer, so it travels as
        // `huge` with a 0 that is not looked at.
        if (v > static_cast<json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
            return integer(0, true);
        return integer(static_cast<std::int64_t>(v), false);
    }
    bool number_float(json::number_float_t v, const std::string& token) {
        // The parser hands whole numbers beyond 64 bits over as floats too.
        const bool whole = token.find_first_of(".eE") == std::string::npos;
        if (state_ == State::FormatValue) {
            return fail(whole ? "unsupported format (huge)" : "the format is not a whole number");
        }
        if (state_ == State::SectionValue && section_ == Section::Float) return store_float(v);
        if (state_ == State::SectionValue && section_ == Section::Int) {
            return whole ? integer(0, true) : fail("\"" + key_ + "\" is not a whole number");
        }
        return wrong("a number");
    }
    bool string(std::string& v) {
        if (state_ == State::SectionValue && section_ == Section::String) {
            return store(PrefsValue(std::move(v)));
        }
        return wrong("a text");
    }
    bool binary(json::binary_t&) { return wrong("binary data"); }

    bool start_object(std::size_t) {
        // An object may open in two places only: at the top and as a section. In {"int": {"a": {
        // the third brace arrives in SectionValue and is refused, which bounds the depth.
        switch (state_) {
            case State::Start:
                state_ = State::Top;
                return true;
            case State::SectionObject:
                state_ = State::SectionKey;
                return true;
            default:
                return wrong("an object");
        }
    }
    bool key(std::string& k) {
        if (state_ == State::Top) {
            if (k == kFormatKey) {
                // JSON parsers commonly let the last duplicate win; here a repeat is an error. The
                // flag is set by integer() once the number has been accepted.
                if (format_seen_) return fail("\"format\" appears twice");
                state_ = State::FormatValue;
                return true;
            }
            Section s;
            if (k == kIntKey) {
                s = Section::Int;
            } else if (k == kFloatKey) {
                s = Section::Float;
            } else if (k == kStringKey) {
                s = Section::String;
            } else {
                return fail("unknown member \"" + k + "\"");
            }
            // One bit per section: Int is 1, Float 2, String 4. After "int" and "string" the mask
            // is 5, so a second "int" meets a set bit and fails. A section that never comes is no
            // error: {"format": 1} decodes to an empty map.
            unsigned bit = 1u << static_cast<unsigned>(s);
            if (sections_seen_ & bit) return fail("section \"" + k + "\" appears twice");
            sections_seen_ |= bit;
            section_ = s;
            state_ = State::SectionObject;
            return true;
        }
        if (state_ == State::SectionKey) {
            // The value comes as a separate event, so the key waits here until store() joins the
            // two.
            key_ = std::move(k);
            state_ = State::SectionValue;
            return true;
        }
        return fail("an unexpected key");
    }
    bool end_object() {
        // The first closing brace ends a section, the next one the top object. A brace that closes
        // the top object returns to no state that accepts more.
        if (state_ == State::SectionKey) {
            state_ = State::Top;
            return true;
        }
        if (state_ == State::Top) {
            state_ = State::Done;
            return true;
        }
        return fail("an unexpected end of object");
    }
    bool start_array(std::size_t) { return wrong("a list"); }
    bool end_array() { return wrong("a list"); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        // The library's message carries the byte position, which is what one needs to look.
        return fail(ex.what());
    }

  private:
    // Names what may come next. For {"format": 1, "int": {"a": 5}} the path is Start, Top,
    // FormatValue, Top, SectionObject, SectionKey, SectionValue, SectionKey, Top, Done.
    enum class State { Start, Top, FormatValue, SectionObject, SectionKey, SectionValue, Done };
    enum class Section : unsigned { Int, Float, String };

    bool fail(std::string why) {
        // The first reason is kept, as it lies closest to the cause.
        if (why_.empty()) why_ = std::move(why);
        return false;
    }

    // `what` is the kind of value found where it does not belong.
    bool wrong(const std::string& what) {
        switch (state_) {
            case State::Start:
                return fail(what + " instead of the top object");
            case State::FormatValue:
                return fail(what + " as the format");
            case State::SectionObject:
                return fail(what + " instead of the " + section_name() + " section's object");
            case State::SectionValue:
                return fail("\"" + key_ + "\" in the " + section_name() + " section holds " + what);
            default:
                return fail(what + " in an unexpected place");
        }
    }

    // Meaningful only after key() has chosen a section, which holds in both states where wrong()
    // uses it.
    std::string section_name() const {
        switch (section_) {
            case Section::Int:
                return std::string(kIntKey);
            case Section::Float:
                return std::string(kFloatKey);
            default:
                return std::string(kStringKey);
        }
    }

    // Where all whole numbers within 64 bits arrive; the state decides whether `v` is the format,
    // an int or a float. When `huge` is set, `v` carries no value.
    bool integer(std::int64_t v, bool huge) {
        if (state_ == State::FormatValue) {
            if (huge || v != PrefsFile::kFormat) {
                return fail("unsupported format " +
                            (huge ? std::string("(huge)") : std::to_string(v)));
            }
            format_seen_ = true;
            state_ = State::Top;
            return true;
        }
        if (state_ == State::SectionValue && section_ == Section::Int) {
            // The check must precede the narrowing cast: 2147483647 is stored, while 2147483648 is
            // refused instead of wrapping to a negative number.
            if (huge || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                return fail("\"" + key_ + "\" is outside the 32-bit integer range");
            return store(PrefsValue(static_cast<int>(v)));
        }
        if (state_ == State::SectionValue && section_ == Section::Float) {
            return store_float(huge ? std::numeric_limits<double>::infinity()
                                    : static_cast<double>(v));
        }
        return wrong("a number");
    }

    bool store_float(double v) {
        // Tested as a double, because casting a value beyond the float range is undefined: 1e39 is
        // refused here and never reaches the cast.
        if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(FLT_MAX))
            return fail("\"" + key_ + "\" is outside the float range");
        return store(PrefsValue(static_cast<float>(v)));
    }

    bool store(PrefsValue v) {
        if (!PrefsFile::storable_text(key_)) return fail("a key is not valid UTF-8");
        // try_emplace leaves an existing entry alone, so a repeated key is noticed instead of
        // replacing the first value. The map spans all sections, so "a" under both "int" and
        // "float" is a repeat too.
        auto [it, inserted] = out_.try_emplace(std::move(key_), std::move(v));
        if (!inserted) return fail("\"" + it->first + "\" appears twice");
        // The key was moved into the map, and a moved-from string has no defined content.
        key_.clear();
        state_ = State::SectionKey;
        return true;
    }

    // Filled while parsing, so after a failure it holds the entries read so far; decode()
    // therefore passes a scratch map.
    PrefsValues& out_;
    State state_ = State::Start;
    Section section_ = Section::Int;
    unsigned sections_seen_ = 0;
    bool format_seen_ = false;
    std::string key_;
    std::string why_;
};

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF. The JSON writer refuses
// exactly these, so checking with this keeps every stored text writable. Returns the length of
// the sequence starting at `i`, or 0 when it is not valid.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
    // Plain char may be signed, and then bytes from 0x80 up would compare as negative numbers.
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return 1;
    std::size_t len;
    // Limits for the second byte only, where the forbidden forms show. E0 80 is overlong (below
    // A0), ED A0 starts a surrogate (above 9F), and F4 90 lies beyond U+10FFFF (above 8F).
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        // Reached by stray continuation bytes (80 to BF), by C0 and C1, which could only begin
        // overlong forms, and by F5 and up.
        return 0;
    }
    // A sequence cut off by the end of the text is invalid: E2 82 has 2 bytes left where 3 are
    // needed. `i` must lie inside the text, or the subtraction would wrap.
    if (text.size() - i < len) return 0;
    auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < lo || second > hi) return 0;
    for (std::size_t k = 2; k < len; ++k) {
        auto cont = static_cast<unsigned char>(text[i + k]);
        if (cont < 0x80 || cont > 0xBF) return 0;
    }
    return len;
}

}  // namespace

std::string PrefsFile::encode(const PrefsValues& values) {
    // Created as objects on purpose: a default json value is null, so an empty section would be
    // written as null and refused by decode().
    json ints = json::object();
    json floats = json::object();
    json strings = json::object();
    for (const auto& [key, value] : values) {
        if (const int* i = std::get_if<int>(&value)) {
            ints[key] = *i;
        } else if (const float* f = std::get_if<float>(&value)) {
            // Widening is exact, and the shortest text of the double reads back as this float.
            floats[key] = static_cast<double>(*f);
        } else {
            strings[key] = std::get<std::string>(value);
        }
    }
    // The library sorts members by name, so "float" is written ahead of "format". The reader must
    // therefore accept sections before it has seen the format number.
    json doc = json::object();
    doc[kFormatKey] = kFormat;
    doc[kIntKey] = std::move(ints);
    doc[kFloatKey] = std::move(floats);
    doc[kStringKey] = std::move(strings);
    std::string text = doc.dump(2);
    text += '\n';
    return text;
}

bool PrefsFile::decode(std::string_view text, PrefsValues& out, std::string& why) {
    // Cleared first, so that every failing return below leaves the caller with an empty map.
    out.clear();
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        why = text.empty() ? "the file is empty" : "the file holds only white space";
        return false;
    }
    PrefsValues values;
    StrictReader reader(values);
    bool ok = json::sax_parse(text.begin(), text.end(), &reader, json::input_format_t::json,
                              /*strict=*/true);
    // Well-formed text can still lack the number, as {} does; this can be known only after the
    // whole text has been read.
    if (ok && !reader.format_seen()) {
        why = "the format number is missing";
        return false;
    }
    if (!ok) {
        why = reader.why().empty() ? "it is not valid JSON" : reader.why();
        return false;
    }
    out = std::move(values);
    return true;
}

// Steps by whole sequences, so a two-byte letter moves `i` by 2. An empty text passes.
bool PrefsFile::storable_text(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = utf8_sequence_length(text, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string PrefsFile::printable(std::string_view text, std::size_t max_bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // Checked between sequences, so no character is split. The result can pass the limit a
        // little: at 199 of 200 bytes a four-byte piece still fits in, giving 203 before the dots.
        if (out.size() >= max_bytes) {
            out += "...";
            break;
        }
        std::size_t len = utf8_sequence_length(text, i);
        if (len == 0) {
            auto c = static_cast<unsigned char>(text[i]);
            // The byte 0xFF becomes \xff, its high four bits first. Only this one byte is skipped,
            // so valid text right after it is still shown as it is.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

}  // namespace qv
