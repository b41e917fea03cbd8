#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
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
// suspends, so a routine may hide its own object. Ending an owner's work touches only that
// owner's entries, and ended entries are dropped in batches, so tearing down N owners is O(N).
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
        Routine::Handle handle;  // empty once the frame is destroyed
        const void* owner;
        Id id;
        bool ended = false;  // finished, failed or stopped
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
        bool ended = false;  // ran or cancelled
    };
    // What an owner has started, so that ending an owner's work touches only its own entries.
    // Ids of entries already ended may linger here until the lists are compacted.
    struct Owned {
        std::vector<Id> tasks;
        std::vector<Id> calls;
    };

    bool due(const Task& t) const;
    void resume(std::size_t index);
    // Both lists are in id order (ids only grow and compaction keeps the order).
    std::size_t task_index(Id id) const;
    std::size_t call_index(Id id) const;
    void end_task(std::size_t index);
    void end_call(std::size_t index);
    // Destroys the frames of ended routines and the functions of cancelled calls, then drops
    // ended entries once they are a good share of the lists; never while a routine runs, so
    // that indexes into the lists stay valid across a resume.
    void reap();
    void reap_when_idle() {
        if (!in_run_ && running_ == 0) reap();
    }
    void compact();

    const Clock& clock_;
    Log& log_;
    std::vector<Task> tasks_;  // by value: the per-frame scan reads one contiguous list
    std::vector<Call> calls_;
    std::unordered_map<const void*, Owned> owned_;
    // Ended since the last reap, by index: compaction waits until these are settled.
    std::vector<std::size_t> ended_tasks_;
    std::vector<std::size_t> ended_calls_;
    std::size_t live_tasks_ = 0;
    std::size_t dead_tasks_ = 0;  // ended entries still in tasks_
    std::size_t dead_calls_ = 0;
    Id next_id_ = 1;
    bool in_run_ = false;
    int running_ = 0;  // routines on the stack right now (one may start another)
};

}  // namespace qv
