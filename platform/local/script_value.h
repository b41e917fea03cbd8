#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/local/choice.h"

namespace qv::platform {

// Parsers for the values of script lines and settings. Each accepts the whole text or nothing:
// "1.5s" or " 2" are errors, so a typo in a script never turns into a silent default.
std::optional<bool> parse_bool(std::string_view text);        // "true" | "false"
std::optional<double> parse_seconds(std::string_view text);   // finite, >= 0
std::optional<double> parse_fraction(std::string_view text);  // 0 to 1
std::optional<int> parse_int(std::string_view text);          // 32-bit, decimal
std::optional<long long> parse_whole(std::string_view text);  // 64-bit, decimal

// Sets `target` from a script value drawn from `table`; on a bad value leaves it unchanged and
// explains in `err` which words `name` accepts.
template <class T, std::size_t N>
bool set_choice(const ChoiceTable<T, N>& table, std::string_view name, std::string_view value,
                T& target, std::string& err) {
    auto parsed = parse_choice(table, value);
    if (!parsed) {
        err = std::string(name) + " expects " + choice_names(table) + ", got '" +
              std::string(value) + "'";
        return false;
    }
    target = *parsed;
    return true;
}

bool set_bool(std::string_view name, std::string_view value, bool& target, std::string& err);
bool set_int(std::string_view name, std::string_view value, int min, int max, int& target,
             std::string& err);

}  // namespace qv::platform
