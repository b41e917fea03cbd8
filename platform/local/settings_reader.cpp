/*
 * Reads typed values from one section of the settings document. The typed getters share one path:
 * value() walks the dotted key to a node, null gives the fallback without a message, a fitting
 * value is returned, and anything else is logged through reject() and replaced by the fallback. A
 * key written as null in the document therefore counts as absent.
 */
#include "platform/local/settings_reader.h"

#include <cmath>

namespace qv::platform {

namespace {

// Static, so that the references to it that section_of() and value() return stay valid.
const nlohmann::json& null_json() {
    static const nlohmann::json null;
    return null;
}

const nlohmann::json& section_of(const nlohmann::json& settings, const std::string& name) {
    if (!settings.is_object()) return null_json();
    auto it = settings.find(name);
    return it == settings.end() ? null_json() : *it;
}

// Prints as JSON does, so a fallback of 0.5 appears as 0.5, where std::to_string would give
// 0.500000.
std::string number_text(double v) {
    nlohmann::json j = v;
    return j.dump();
}

}  // namespace

// The section argument is read to find section_ and then moved into name_, so section_ has to be
// declared ahead of name_: members are built in declaration order.
SettingsReader::SettingsReader(ServiceHost& host, const nlohmann::json& settings,
                               std::string section)
    : host_(host), section_(section_of(settings, section)), name_(std::move(section)) {
    if (!section_.is_null() && !section_.is_object())
        host_.log_error("settings: " + name_ + " should be an object; using defaults");
}

const nlohmann::json& SettingsReader::value(std::string_view key) const {
    const nlohmann::json* node = &section_;
    std::string_view rest = key;
    // For banner.fill the first round finds the dot at 6 and steps into banner, leaving fill; the
    // second finds no dot and returns that node. A missing part, or a plain value where an object
    // is needed, ends in null.
    while (true) {
        if (!node->is_object()) return null_json();
        auto dot = rest.find('.');
        auto part = std::string(rest.substr(0, dot));
        auto it = node->find(part);
        if (it == node->end()) return null_json();
        node = &*it;
        if (dot == std::string_view::npos) return *node;
        rest = rest.substr(dot + 1);
    }
}

void SettingsReader::reject(std::string_view key, std::string_view expected,
                            std::string_view used) const {
    host_.log_error("settings: " + name_ + "." + std::string(key) + " expects " +
                    std::string(expected) + "; using " + std::string(used));
}

double SettingsReader::seconds(std::string_view key, double fallback) const {
    const auto& v = value(key);
    if (v.is_null()) return fallback;
    if (v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= 0)
        return v.get<double>();
    reject(key, "a number of seconds >= 0", number_text(fallback));
    return fallback;
}

double SettingsReader::fraction(std::string_view key, double fallback) const {
    const auto& v = value(key);
    if (v.is_null()) return fallback;
    if (v.is_number() && v.get<double>() >= 0.0 && v.get<double>() <= 1.0) return v.get<double>();
    reject(key, "a number from 0 to 1", number_text(fallback));
    return fallback;
}

int SettingsReader::integer(std::string_view key, int fallback, int min, int max) const {
    const auto& v = value(key);
    if (v.is_null()) return fallback;
    // The bounds are compared as long long before the value is narrowed: 4294967297 would
    // otherwise turn into 1 and could pass. 5.0 is refused, since it is stored as a floating-point
    // number.
    if (v.is_number_integer() && v.get<long long>() >= min && v.get<long long>() <= max)
        return v.get<int>();
    reject(key, "a whole number from " + std::to_string(min) + " to " + std::to_string(max),
           std::to_string(fallback));
    return fallback;
}

long long SettingsReader::big_integer(std::string_view key, long long fallback) const {
    const auto& v = value(key);
    if (v.is_null()) return fallback;
    if (v.is_number_integer()) return v.get<long long>();
    reject(key, "a whole number", std::to_string(fallback));
    return fallback;
}

bool SettingsReader::flag(std::string_view key, bool fallback) const {
    const auto& v = value(key);
    if (v.is_null()) return fallback;
    if (v.is_boolean()) return v.get<bool>();
    reject(key, "true|false", fallback ? "true" : "false");
    return fallback;
}

std::string SettingsReader::text(std::string_view key, std::string fallback) const {
    const auto& v = value(key);
    if (v.is_null()) return fallback;
    if (v.is_string()) return v.get<std::string>();
    reject(key, "a string", "\"" + fallback + "\"");
    return fallback;
}

}  // namespace qv::platform
