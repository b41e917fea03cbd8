// The files the local services keep in the data folder (calendar.json, notifications.json,
// consent.json, rate.json). The same bytes are given to all four: a file a service cannot use is
// moved aside with a reason and the service starts from its defaults; one it can use must leave
// it working.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/local/local_services.h"
#include "platform/testing/manual_service_host.h"
#include "tests/support/temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qv::test_support::TempFolder dir{"qv-fuzz"};
    dir.clear();
    for (const auto name :
         {qv::platform::LocalDailyRewardCalendar::kFileName,
          qv::platform::LocalNotifications::kFileName, qv::platform::LocalConsent::kFileName,
          qv::platform::LocalRatePrompt::kFileName})
        dir.write(name, data, size);

    qv::platform::testing::ManualServiceHost host(dir.path());
    const nlohmann::json settings = {
        {"calendar",
         {{"start_day", 20000},
          {"days", {{{"reward", 100}, {"picture", "a"}}, {{"reward", 200}, {"picture", "b"}}}}}},
        {"rate", {{"threshold", 3}}},
        {"consent", {{"latency_seconds", 0.0}}}};
    qv::platform::LocalServices local(host, settings);
    auto& services = local.services();
    std::string err;

    services.calendar.show();
    if (auto day = local.claimable_day()) local.claim(*day, err);
    local.set("calendar.advance_days", "1", err);
    local.claimable_day();

    services.notifications.initialize();
    services.notifications.send({"Fuzz", "text", "icon", "large", "data"}, std::chrono::seconds(1));
    host.advance(2.0);
    local.pending_notifications("Fuzz");

    services.rate.increase_custom_event();
    local.set("rate.answer", "later", err);

    services.consent.update({}, [](std::optional<qv::platform::ConsentError>) {});
    host.advance(1.0);
    services.consent.consent_status();
    return 0;
}
