/*
 * Describes, checks and parses setting values, finds them in a document and words the error about
 * a bad one. The kind of a type selects a branch in three methods: one for the description, one
 * for JSON from the file and one for script text. The three must agree, or the script could accept
 * what the file refuses and errors would state the wrong range. A lookup that finds nothing yields
 * null, which readers treat as absent.
 */
#include "platform/local/settings_table.h"

#include <cmath>
#include <limits>

#include "platform/local/script_value.h"

namespace qv::platform {

namespace {

// One shared null that outlives its callers, so find_setting can return a reference even when
// nothing was found.
const nlohmann::json& null_json() {
    static const nlohmann::json null;
    return null;
}

// The library stores a parsed number without a minus sign as unsigned. One above the signed 64-bit
// maximum could turn negative if read as long long, so unsigned values are compared as unsigned.
bool whole_in(const nlohmann::json& v, long long min, long long max) {
    if (v.is_number_unsigned()) {
        auto u = v.get<unsigned long long>();
        // Signs are tested before the casts because a negative bound would become a huge unsigned
        // number. For -5 to 10, the value 7 needs only the upper check; for 1 to 100000, 0 fails
        // the lower one.
        return max >= 0 && u <= static_cast<unsigned long long>(max) &&
               (min <= 0 || u >= static_cast<unsigned long long>(min));
    }
    // A number written with a fraction, even 2.0, is not an integer to the library and is refused.
    return v.is_number_integer() && v.get<long long>() >= min && v.get<long long>() <= max;
}

}  // namespace

std::string SettingType::expected() const {
    switch (kind) {
        case Kind::Seconds:
            return "a number of seconds from 0 to " + std::to_string(kMaxSettingSeconds);
        case Kind::Fraction:
            return "a number from 0 to 1";
        case Kind::Integer:
            if (min == std::numeric_limits<long long>::min() &&
                max == std::numeric_limits<long long>::max())
                return "a whole number";
            return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
        case Kind::Flag:
            return "true|false";
        case Kind::Text:
            return "a string";
        case Kind::Choice: {
            std::string out;
            for (const auto& w : words) out += (out.empty() ? "" : "|") + w;
            return out;
        }
        case Kind::Custom:
            return custom_expected;
    }
    return "?";
}

bool SettingType::accepts(const nlohmann::json& v) const {
    switch (kind) {
        case Kind::Seconds:
            return v.is_number() && v.get<double>() >= 0 && v.get<double>() <= kMaxSettingSeconds;
        case Kind::Fraction:
            return v.is_number() && v.get<double>() >= 0.0 && v.get<double>() <= 1.0;
        case Kind::Integer:
            return whole_in(v, min, max);
        case Kind::Flag:
            return v.is_boolean();
        case Kind::Text:
            return v.is_string();
        case Kind::Choice:
            if (!v.is_string()) return false;
            for (const auto& w : words)
                if (w == v.get_ref<const std::string&>()) return true;
            return false;
        case Kind::Custom:
            // Without a check function a Custom type accepts nothing, which also avoids calling a
            // null pointer.
            return custom_accepts && custom_accepts(v);
    }
    return false;
}

std::optional<nlohmann::json> SettingType::parse(std::string_view text) const {
    switch (kind) {
        case Kind::Seconds:
            // parse_seconds has no upper limit of its own, so the cap used in accepts is repeated:
            // 3600 passes, 3601 does not.
            if (auto v = parse_seconds(text); v && *v <= kMaxSettingSeconds)
                return nlohmann::json(*v);
            return std::nullopt;
        case Kind::Fraction:
            if (auto v = parse_fraction(text)) return nlohmann::json(*v);
            return std::nullopt;
        case Kind::Integer:
            if (auto v = parse_whole(text); v && *v >= min && *v <= max) return nlohmann::json(*v);
            return std::nullopt;
        case Kind::Flag:
            if (auto v = parse_bool(text)) return nlohmann::json(*v);
            return std::nullopt;
        case Kind::Text:
            return nlohmann::json(std::string(text));
        case Kind::Choice:
            for (const auto& w : words)
                if (w == text) return nlohmann::json(w);
            return std::nullopt;
        case Kind::Custom:
            return std::nullopt;
    }
    return std::nullopt;
}

std::string SettingDecl::fallback_shown() const {
    if (!fallback_text.empty()) return fallback_text;
    // A word is shown as the script writes it.
    if (type.kind == SettingType::Kind::Choice && fallback.is_string())
        return fallback.get<std::string>();
    // dump writes JSON, so a Text default appears in quotes.
    return fallback.dump();
}

// Walks one object level per dotted part: ads.fill.banner looks up ads, then fill, then banner,
// where no dot remains and the value is returned. The result refers into `doc`, which must outlive
// it. A stored null looks the same as a missing key.
const nlohmann::json& find_setting(const nlohmann::json& doc, std::string_view key) {
    const nlohmann::json* node = &doc;
    std::string_view rest = key;
    while (true) {
        if (!node->is_object()) return null_json();
        auto dot = rest.find('.');
        auto it = node->find(std::string(rest.substr(0, dot)));
        if (it == node->end()) return null_json();
        node = &*it;
        if (dot == std::string_view::npos) return *node;
        rest = rest.substr(dot + 1);
    }
}

void report_bad_setting(ServiceHost& host, const SettingsFile& file, const SettingDecl& decl,
                        const nlohmann::json& found) {
    // The line starts as it always has ("settings: KEY expects ...; using DEFAULT"); where the
    // value was found and what it was follow.
    std::string line = "settings: " + decl.key + " expects " + decl.type.expected() + "; using " +
                       decl.fallback_shown() + " (";
    if (!file.name.empty()) line += file.name + " has ";
    std::string shown = found.dump();
    // Keeps the log line short: a dump of 60 bytes is shown whole, one of 61 is cut to 57 plus
    // three dots.
    if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
    line += shown + ")";
    host.log_error(line);
}

}  // namespace qv::platform
