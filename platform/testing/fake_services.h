/*
 * Bundles the fakes with a Services built from them, so a test passes on services and then steers
 * and inspects the fakes beside it.
 */
#pragma once

#include "platform/services.h"
#include "platform/testing/fake_ad_sdk.h"
#include "platform/testing/fake_analytics.h"
#include "platform/testing/fake_calendar.h"
#include "platform/testing/fake_consent.h"
#include "platform/testing/fake_mediation.h"
#include "platform/testing/fake_notifications.h"
#include "platform/testing/fake_rate.h"
#include "platform/testing/fake_remote_config.h"

namespace qv::platform::testing {

// Every fake, and the Services that hands them to the game under test.
struct FakeServices {
    FakeAdSdk ads;
    FakeMediation mediation;
    FakeRemoteConfig remote_config;
    FakeAnalytics analytics;
    FakeNotifications notifications;
    FakeCalendar calendar;
    FakeRate rate;
    FakeConsent consent;
    // Stays below the fakes because members are initialised in declaration order.
    Services services{ads,           mediation, remote_config, analytics,
                      notifications, calendar,  rate,          consent};

    FakeServices() = default;
    // A member-wise copy would copy services as it stands rather than build it from the new
    // object's own fakes.
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;
};

}  // namespace qv::platform::testing
