#pragma once

#include "platform/ads/ad_sdk.h"
#include "platform/analytics/analytics.h"
#include "platform/calendar/daily_reward_calendar.h"
#include "platform/consent/consent.h"
#include "platform/mediation/mediation.h"
#include "platform/notifications/notifications.h"
#include "platform/rate/rate_prompt.h"
#include "platform/remote_config/remote_config.h"

namespace qv::platform {

// The one place the game gets its outside services from. The app fills it with the local
// stand-ins (LocalServices), unit tests with fakes (testing::FakeServices); game code names only
// these interfaces. Every member outlives the game objects that use it.
struct Services {
    AdSdk& ads;
    Mediation& mediation;
    RemoteConfig& remote_config;
    Analytics& analytics;
    Notifications& notifications;
    DailyRewardCalendar& calendar;
    RatePrompt& rate;
    Consent& consent;
};

}  // namespace qv::platform
