#pragma once

#include <string>
#include <vector>

namespace qv::platform {

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };

// Lets a developer see the form as a player in a given region would.
enum class DebugGeography { Disabled, EEA, NotEEA };

struct ConsentDebugSettings {
    DebugGeography geography = DebugGeography::Disabled;
    // The geography applies only on these devices.
    std::vector<std::string> test_device_ids;
};

struct ConsentRequest {
    bool tag_for_under_age_of_consent = false;
    ConsentDebugSettings debug;
};

struct ConsentError {
    int code = 0;
    std::string message;

    std::string to_string() const { return "Code: " + std::to_string(code) + ", " + message; }
};

}  // namespace qv::platform
