#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qv::platform {

// A fixed set of words a setting or a script line may use, each naming one value of an enum.
// The same table parses settings.json, parses script lines and names values in the trace.
template <class T, std::size_t N>
using ChoiceTable = std::array<std::pair<std::string_view, T>, N>;

template <class T, std::size_t N>
std::optional<T> parse_choice(const ChoiceTable<T, N>& table, std::string_view word) {
    for (const auto& [name, value] : table)
        if (name == word) return value;
    return std::nullopt;
}

template <class T, std::size_t N>
std::string_view choice_name(const ChoiceTable<T, N>& table, T value) {
    for (const auto& [name, v] : table)
        if (v == value) return name;
    return "?";
}

// "ok|nofill|fail", for error messages.
template <class T, std::size_t N>
std::string choice_names(const ChoiceTable<T, N>& table) {
    std::string out;
    for (const auto& [name, value] : table) {
        if (!out.empty()) out += '|';
        out += name;
    }
    return out;
}

}  // namespace qv::platform
