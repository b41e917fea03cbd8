#pragma once

#include <functional>

namespace qv::platform {

// The ads-mediation package: app-open ads, rewarded videos and rewarded interstitials, and a
// banner of its own that the game only ever hides. Calls are made on the main thread.
//
// The rewarded contract: ask is_..._available(); when it is, show with a completion. The
// completion runs exactly once, on the main thread and never on the stack of show_...(), after
// the ad has ended: true only when the player watched it to the end. An ad that cannot be shown
// after all still completes, with false.
class Mediation {
public:
    using RewardedCompletion = std::function<void(bool watched)>;

    virtual ~Mediation() = default;

    // `done` may be empty; nothing needs to wait for it.
    virtual void initialize(std::function<void()> done = {}) = 0;

    virtual bool is_app_open_available() const = 0;
    // `closed` may be empty. When no app-open ad is ready nothing is shown and `closed`, if
    // given, runs at once (in a later frame).
    virtual void show_app_open(std::function<void()> closed = {}) = 0;

    virtual bool is_rewarded_video_available() const = 0;
    virtual void show_rewarded_video(RewardedCompletion completion) = 0;

    virtual bool is_rewarded_interstitial_available() const = 0;
    virtual void show_rewarded_interstitial(RewardedCompletion completion) = 0;

    virtual void hide_banner() = 0;
};

}  // namespace qv::platform
