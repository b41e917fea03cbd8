/*
 * Counts the custom events reported to the rate prompt and shows nothing.
 */
#pragma once

#include "platform/rate/rate_prompt.h"

namespace qv::platform::testing {

class FakeRate final : public RatePrompt {
public:
    void increase_custom_event() override { ++count; }

    int count = 0;
};

}  // namespace qv::platform::testing
