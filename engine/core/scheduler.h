#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/routine.h"

namespace qv {

class Log;

// Runs routines and scheduled calls for every owner, once per frame, from the clock sampled once.
// Owners are opaque pointers (components); the runtime tells the scheduler when an owner is
// hidden (its routines end) or destroyed (its routines and its scheduled calls end).
//
// A routine ended while it is running is marked, not erased, and its frame is destroyed after it
// suspends, so a routine may hide its own object.
class Scheduler {
public:
    using Id = std::uint64_t;

    Scheduler(const Clock& clock, Log& log) : clock_(clock), log_(log) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Adopts the routine and runs it at once up to its first wait. Returns 0 if it finished there.
    Id start(const void* owner, Routine routine);
    void stop(Id id);
    void stop_routines_of(const void* owner);
    bool running(Id id) const;
    std::size_t routine_count() const;

    // A scheduled call runs once, `delay` seconds of scaled time from now. Unlike a routine it
    // still runs when its owner is hidden; it is dropped only when the owner is destroyed.
    Id schedule(const void* owner, double delay, std::function<void()> fn);
    void cancel_calls_of(const void* owner);
    bool has_calls_of(const void* owner) const;

    // Forgets everything of an owner that is being destroyed.
    void forget(const void* owner) {
        stop_routines_of(owner);
        cancel_calls_of(owner);
    }

    // Resumes every routine whose wait is over and runs every due call (frame step 4).
    void run_due();

    const Clock& clock() const { return clock_; }

private:
    struct Task {
        Routine::Handle handle;
        const void* owner;
        Id id;
        bool cancelled = false;
        bool running = false;
    };
    struct Call {
        const void* owner;
        Id id;
        double start;
        std::int64_t frame;
        double delay;
        std::function<void()> fn;
        bool cancelled = false;
    };

    bool due(const Routine::promise_type& p) const;
    void resume(Task& task);
    void reap();

    const Clock& clock_;
    Log& log_;
    std::vector<std::unique_ptr<Task>> tasks_;
    std::vector<Call> calls_;
    Id next_id_ = 1;
    bool in_run_ = false;
};

}  // namespace qv
