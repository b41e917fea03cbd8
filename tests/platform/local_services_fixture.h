/*
 * Shared base for the service tests: it holds the settings, a manual host and the local services
 * built from them. The services are created on first use, so a test can edit settings_ beforehand,
 * and make() rebuilds them on the same host to imitate a new run.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/local/local_services.h"
#include "platform/testing/manual_service_host.h"

namespace qv::platform {

// Local services on a manual host, with round latencies so tests can step past them.
class LocalServicesTest : public ::testing::Test {
protected:
    // The nested braces become JSON objects where they hold name and value pairs; "days" holds
    // three such objects and so becomes an array.
    static nlohmann::json base_settings() {
        return {{"ads",
                 {{"latency_seconds", 1.0},
                  {"full_screen", {{"duration_seconds", 5.0}, {"auto_close", true}}},
                  {"paid", {{"value_micros", 2500}, {"currency_code", "EUR"}}}}},
                {"mediation", {{"latency_seconds", 1.0}}},
                {"remote_config", {{"latency_seconds", 2.0}}},
                {"analytics", {{"dependency_check_seconds", 1.0}}},
                {"consent", {{"latency_seconds", 1.0}, {"decision", "required"}}},
                {"rate", {{"threshold", 3}}},
                {"calendar",
                 {{"start_day", 20000},
                  {"days",
                   {{{"reward", 100}, {"picture", "coins_100"}},
                    {{"reward", 200}, {"picture", "coins_200"}},
                    {{"reward", 300}, {"picture", "coins_300"}}}}}}};
    }

    LocalServices& make(nlohmann::json remote_values = nlohmann::json::object()) {
        // Destroys the old services before the new ones start, so two sets never share the host
        // and its data folder.
        local_.reset();
        local_ = std::make_unique<LocalServices>(host_, settings_, remote_values);
        return *local_;
    }
    LocalServices& local() { return local_ ? *local_ : make(); }
    Services& services() { return local().services(); }

    // A failed ASSERT leaves only this helper, so the calling test carries on.
    void set(std::string_view name, std::string_view value) {
        std::string err;
        ASSERT_TRUE(local().set(name, value, err)) << err;
    }

    nlohmann::json settings_ = base_settings();
    testing::ManualServiceHost host_;
    // Declared last and so destroyed first, while the host it was given still exists.
    std::unique_ptr<LocalServices> local_;
};

}  // namespace qv::platform
