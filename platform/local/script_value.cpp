/*
 * Turns the text of script lines into typed values and, in set_bool and set_int, stores them all
 * or nothing: target is written only after parsing and range checks have passed, and otherwise err
 * names the setting, what it expects and what it got.
 */
#include "platform/local/script_value.h"

#include <charconv>
#include <cmath>

namespace qv::platform {

namespace {

template <class T>
std::optional<T> parse_number(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so 12x yields 12 with ptr at index 2
    // of 3 and is refused here. A number too large for T comes back as an error in ec.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

bool fail(std::string_view name, std::string_view expected, std::string_view value,
          std::string& err) {
    err = std::string(name) + " expects " + std::string(expected) + ", got '" + std::string(value) +
          "'";
    return false;
}

}  // namespace

std::optional<bool> parse_bool(std::string_view text) {
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

std::optional<double> parse_seconds(std::string_view text) {
    auto value = parse_number<double>(text);
    // from_chars reads inf and nan as doubles, hence the test for finite.
    if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
    return value;
}

std::optional<double> parse_fraction(std::string_view text) {
    auto value = parse_number<double>(text);
    // Written as a negated range so that nan, for which both comparisons are false, is refused.
    if (!value || !(*value >= 0.0 && *value <= 1.0)) return std::nullopt;
    return value;
}

std::optional<int> parse_int(std::string_view text) {
    return parse_number<int>(text);
}

std::optional<long long> parse_whole(std::string_view text) {
    return parse_number<long long>(text);
}

bool set_bool(std::string_view name, std::string_view value, bool& target, std::string& err) {
    auto parsed = parse_bool(value);
    if (!parsed) return fail(name, "true|false", value, err);
    target = *parsed;
    return true;
}

bool set_int(std::string_view name, std::string_view value, int min, int max, int& target,
             std::string& err) {
    auto parsed = parse_int(value);
    if (!parsed || *parsed < min || *parsed > max)
        return fail(name,
                    "a whole number from " + std::to_string(min) + " to " + std::to_string(max),
                    value, err);
    target = *parsed;
    return true;
}

}  // namespace qv::platform
