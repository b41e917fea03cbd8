#pragma once

#include <optional>
#include <string>

namespace qv::platform {

// One logged analytics event: a name and at most one string parameter.
struct AnalyticsEvent {
    std::string name;
    std::optional<std::string> parameter_name;
    std::optional<std::string> parameter_value;

    bool operator==(const AnalyticsEvent&) const = default;
};

}  // namespace qv::platform
