/*
 * Records analytics events in order for a test to inspect, and holds the dependency check open
 * until the test completes it with a status of its choice.
 */
#pragma once

#include <functional>
#include <vector>

#include "platform/analytics/analytics.h"
#include "platform/analytics/analytics_event.h"

namespace qv::platform::testing {

class FakeAnalytics final : public Analytics {
public:
    void check_and_fix_dependencies(std::function<void(DependencyStatus)> c) override {
        ++check_count;
        // One continuation is held at a time, so a second check replaces the first while
        // check_count still counts both.
        continuation = std::move(c);
    }
    void log_event(std::string_view name) override {
        // An event logged by name alone is stored with an empty parameter and value.
        events.push_back({std::string(name), {}, {}});
    }
    void log_event(std::string_view name, std::string_view parameter,
                   std::string_view value) override {
        events.push_back({std::string(name), std::string(parameter), std::string(value)});
    }

    void complete_dependency_check(DependencyStatus status = DependencyStatus::Available) {
        // Moved into a local before the call, so the continuation may start a new check without
        // overwriting the function being run.
        if (auto c = std::move(continuation)) c(status);
    }

    std::vector<AnalyticsEvent> events;
    std::function<void(DependencyStatus)> continuation;
    int check_count = 0;
};

}  // namespace qv::platform::testing
