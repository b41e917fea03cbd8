#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qv::platform {

// Where a banner view sits on the screen.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// A banner's size in density-independent pixels.
struct AdSize {
    int width = 0;
    int height = 0;

    // The 300 x 250 medium rectangle.
    static constexpr AdSize medium_rectangle() { return {300, 250}; }
    bool operator==(const AdSize&) const = default;
};

// A request for one ad. The game sends no keywords or extras, so it carries nothing yet; every
// load still takes a fresh one, as the real SDKs want.
struct AdRequest {};

enum class AdErrorCode { InternalError = 0, InvalidRequest = 1, NetworkError = 2, NoFill = 3 };

struct AdError {
    AdErrorCode code = AdErrorCode::InternalError;
    std::string message;

    // The SDK's text form, as the game writes it to its log: "Code: 3, Message: No fill."
    std::string to_string() const;
};

// What an ad earned, reported with each paid event.
struct AdValue {
    std::int64_t value_micros = 0;
    std::string currency_code;
};

// Which network answered a request; the game only logs its text form.
struct ResponseInfo {
    std::string response_id;
    std::string adapter;

    std::string to_string() const;
};

// The result of initialising the SDK. The game passes a completion and never looks inside.
struct AdInitStatus {
    bool ready = false;
};

// Events of a banner view. Handlers may be left empty. They run on the main thread, never on
// the stack of the call that caused them.
struct BannerViewEvents {
    std::function<void()> loaded{};
    std::function<void(const AdError&)> load_failed{};
    std::function<void(const AdValue&)> paid{};
    std::function<void()> impression{};
    std::function<void()> clicked{};
    std::function<void()> full_screen_opened{};
    std::function<void()> full_screen_closed{};
};

// Events of a loaded interstitial; same rules as BannerViewEvents.
struct InterstitialAdEvents {
    std::function<void(const AdValue&)> paid{};
    std::function<void()> impression{};
    std::function<void()> clicked{};
    std::function<void()> full_screen_opened{};
    std::function<void()> full_screen_closed{};
    std::function<void(const AdError&)> full_screen_failed{};
};

}  // namespace qv::platform
