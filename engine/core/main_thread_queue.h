#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace qv {

// Callbacks from other threads (service workers, the scene loader) wait here until the start of
// the next frame, so that no callback ever touches a scene object off the main thread.
class MainThreadQueue {
public:
    void post(std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(fn));
    }

    // Runs what was queued before the call; work posted by a callback waits for the next drain,
    // so a callback that re-posts itself cannot starve the frame.
    void drain() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(pending_);
        }
        for (auto& fn : batch) fn();
    }

    bool empty() const {
        std::lock_guard lock(mutex_);
        return pending_.empty();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace qv
