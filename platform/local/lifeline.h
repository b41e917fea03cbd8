#pragma once

#include <memory>
#include <utility>

namespace qv::platform {

// Work a service hands to ServiceHost::post/after may run after the service is gone (the app
// tears the services down with timers still queued). A service owns one Lifeline and wraps
// every deferred piece of work in guard(): once the Lifeline is destroyed the work does nothing.
class Lifeline {
public:
    Lifeline() = default;
    Lifeline(const Lifeline&) = delete;
    Lifeline& operator=(const Lifeline&) = delete;

    template <class Fn>
    auto guard(Fn fn) const {
        return [alive = std::weak_ptr<const int>(token_), fn = std::move(fn)]() mutable {
            if (!alive.expired()) fn();
        };
    }

    // For an object handed to the game that must go quiet once its service is gone.
    std::weak_ptr<const int> watch() const { return token_; }

private:
    std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
};

}  // namespace qv::platform
