#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/local/choice.h"
#include "platform/service_host.h"

namespace qv::platform {

// Reads one service's section of settings.json ("ads", "consent", ...). A missing key gives the
// default quietly; a key of the wrong type or out of range gives the default and an error line
// naming the key, so a bad settings file still starts the game and says what it ignored.
class SettingsReader {
public:
    SettingsReader(ServiceHost& host, const nlohmann::json& settings, std::string section);

    // Keys may be dotted ("fill.banner") to reach into nested objects.
    double seconds(std::string_view key, double fallback) const;
    double fraction(std::string_view key, double fallback) const;
    int integer(std::string_view key, int fallback, int min, int max) const;
    long long big_integer(std::string_view key, long long fallback) const;
    bool flag(std::string_view key, bool fallback) const;
    std::string text(std::string_view key, std::string fallback) const;
    // The value itself, or null when it is absent.
    const nlohmann::json& value(std::string_view key) const;

    template <class T, std::size_t N>
    T choice(const ChoiceTable<T, N>& table, std::string_view key, T fallback) const {
        const auto& v = value(key);
        if (v.is_null()) return fallback;
        if (v.is_string())
            if (auto parsed = parse_choice(table, v.get<std::string>())) return *parsed;
        reject(key, choice_names(table), std::string(choice_name(table, fallback)));
        return fallback;
    }

private:
    void reject(std::string_view key, std::string_view expected, std::string_view used) const;

    ServiceHost& host_;
    const nlohmann::json& section_;
    std::string name_;
};

}  // namespace qv::platform
