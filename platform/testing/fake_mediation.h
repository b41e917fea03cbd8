/*
 * Stands in for ad mediation in tests. Each show call adds its name to calls and stores its
 * callback instead of running it, so the test picks the moment an ad ends. Rewarded ads end
 * through the finish methods, which share one first-in, first-out helper, while the callbacks from
 * initialize and show_app_open sit in public fields for the test to run itself. Showing an ad
 * neither checks nor changes the availability flags.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/mediation/mediation.h"

namespace qv::platform::testing {

// Availability is set by the test; shown ads wait until the test finishes them.
class FakeMediation final : public Mediation {
public:
    void initialize(std::function<void()> done) override {
        calls.push_back("initialize");
        // A second initialize replaces the stored callback, though calls records both.
        initialize_done = std::move(done);
    }
    bool is_app_open_available() const override { return app_open_available; }
    void show_app_open(std::function<void()> closed) override {
        calls.push_back("show_app_open");
        app_open_closed.push_back(std::move(closed));
    }
    bool is_rewarded_video_available() const override { return rewarded_video_available; }
    void show_rewarded_video(RewardedCompletion completion) override {
        calls.push_back("show_rewarded_video");
        rewarded_videos.push_back(std::move(completion));
    }
    bool is_rewarded_interstitial_available() const override {
        return rewarded_interstitial_available;
    }
    void show_rewarded_interstitial(RewardedCompletion completion) override {
        calls.push_back("show_rewarded_interstitial");
        rewarded_interstitials.push_back(std::move(completion));
    }
    void hide_banner() override { calls.push_back("hide_banner"); }

    // Completes the oldest rewarded video still up; false when none is.
    bool finish_rewarded_video(bool watched) { return finish(rewarded_videos, watched); }
    bool finish_rewarded_interstitial(bool watched) {
        return finish(rewarded_interstitials, watched);
    }

    bool app_open_available = false;
    bool rewarded_video_available = false;
    bool rewarded_interstitial_available = false;
    std::function<void()> initialize_done;
    std::vector<std::function<void()>> app_open_closed;
    std::vector<RewardedCompletion> rewarded_videos;
    std::vector<RewardedCompletion> rewarded_interstitials;
    std::vector<std::string> calls;

private:
    static bool finish(std::vector<RewardedCompletion>& up, bool watched) {
        if (up.empty()) return false;
        auto completion = std::move(up.front());
        // The entry leaves the list before its callback runs, so a callback that shows another ad
        // can append to the same vector, and that new ad stays up until a later finish.
        up.erase(up.begin());
        if (completion) completion(watched);
        return true;
    }
};

}  // namespace qv::platform::testing
