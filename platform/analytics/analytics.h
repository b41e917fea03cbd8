#pragma once

#include <functional>
#include <string_view>

namespace qv::platform {

enum class DependencyStatus { Available, Unavailable };

// The analytics service: an asynchronous check of its dependencies, and events logged by name
// with no parameter or one string parameter. Names and values are sent as given, unchecked.
class Analytics {
public:
    virtual ~Analytics() = default;

    // `continuation` runs once, on the main thread, when the check has finished. Events logged
    // before that are not lost.
    virtual void check_and_fix_dependencies(std::function<void(DependencyStatus)> continuation) = 0;

    virtual void log_event(std::string_view name) = 0;
    virtual void log_event(std::string_view name, std::string_view parameter_name,
                           std::string_view parameter_value) = 0;
};

}  // namespace qv::platform
