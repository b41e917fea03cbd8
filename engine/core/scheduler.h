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
    // The wait is copied out of the coroutine frame after every resume, so that the scan of
    // the waiting routines each frame reads only this list, not thousands of scattered frames.
    struct Task {
        Routine::Handle handle;
        const void* owner;
        Id id;
        bool cancelled = false;
        bool done = false;
        Routine::Wait wait = Routine::Wait::None;
        double duration = 0;
        double wait_start = 0;
        std::int64_t wait_frame = 0;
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

    bool due(const Task& t) const;
    void resume(std::size_t index);
    // Erases ended routines and spent calls; never while a routine runs, so that indexes into
    // the list stay valid across a resume.
    void reap();
    void reap_when_idle() {
        if (!in_run_ && running_ == 0) reap();
    }

    const Clock& clock_;
    Log& log_;
    std::vector<Task> tasks_;  // by value: the per-frame scan reads one contiguous list
    std::vector<Call> calls_;
    Id next_id_ = 1;
    bool in_run_ = false;
    int running_ = 0;  // routines on the stack right now (one may start another)
    bool needs_reap_ = false;
};

}  // namespace qv
