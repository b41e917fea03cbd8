/*
 * Drives coroutine routines and delayed calls from a frame clock. A routine runs inside resume()
 * until a co_await, where await_suspend() notes the wait in its promise; resume() copies that into
 * the task list, and run_due() compares it with the clock in later frames. Ending work only marks
 * the entry and queues its index; reap() then destroys frames and functions, and compact() drops
 * entries. Those two wait until no routine is on the stack and no run_due() pass is under way,
 * which keeps indexes valid in between.
 */
#include "engine/core/scheduler.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/log.h"

namespace qv {

// Runs inside Scheduler::resume(), which reads these promise fields once the routine has
// suspended. The scheduler pointer must already be set, as start() does before the first resume.
void WaitAwaiter::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = kind;
    p.duration = duration;
    const Clock& clock = p.scheduler->clock();
    p.wait_start = kind == Routine::Wait::Unscaled ? clock.unscaled_time() : clock.time();
    p.wait_frame = clock.frame();
}

Scheduler::~Scheduler() {
    for (auto& t : tasks_)
        if (t.handle) t.handle.destroy();
}

// Binary search over ids in rising order. A missing id gives tasks_.size(), which callers test
// before indexing.
std::size_t Scheduler::task_index(Id id) const {
    auto it = std::lower_bound(tasks_.begin(), tasks_.end(), id,
                               [](const Task& t, Id i) { return t.id < i; });
    return it != tasks_.end() && it->id == id ? static_cast<std::size_t>(it - tasks_.begin())
                                              : tasks_.size();
}

std::size_t Scheduler::call_index(Id id) const {
    auto it = std::lower_bound(calls_.begin(), calls_.end(), id,
                               [](const Call& c, Id i) { return c.id < i; });
    return it != calls_.end() && it->id == id ? static_cast<std::size_t>(it - calls_.begin())
                                              : calls_.size();
}

void Scheduler::end_task(std::size_t index) {
    Task& t = tasks_[index];
    // A routine can stop itself and then run to its end, which leads here twice; the counts must
    // change once.
    if (t.ended) return;
    t.ended = true;
    --live_tasks_;
    ++dead_tasks_;
    ended_tasks_.push_back(index);
}

void Scheduler::end_call(std::size_t index) {
    Call& c = calls_[index];
    if (c.ended) return;
    c.ended = true;
    ++dead_calls_;
    // A call that still holds its function, such as a cancelled one, is queued so that reap() can
    // destroy it.
    if (c.fn) ended_calls_.push_back(index);
}

Scheduler::Id Scheduler::start(const void* owner, Routine routine) {
    auto handle = routine.release();
    if (!handle) return 0;
    handle.promise().scheduler = this;
    Id id = next_id_++;
    tasks_.push_back(Task{handle, owner, id});
    ++live_tasks_;
    // Recorded before the first resume, so a routine that ends its owner's work in its first
    // stretch is found too.
    owned_[owner].tasks.push_back(id);
    std::size_t index = tasks_.size() - 1;
    resume(index);
    if (tasks_[index].ended) {
        reap_when_idle();
        return 0;
    }
    return id;
}

void Scheduler::resume(std::size_t index) {
    Routine::Handle h = tasks_[index].handle;
    // While this is above 0 reap_when_idle() does nothing, so a routine that stops itself or its
    // owner's routines keeps its frame and its index until it suspends.
    ++running_;
    h.resume();
    --running_;
    Task& task = tasks_[index];  // the routine may have started others and moved the list
    auto& p = h.promise();
    task.wait = p.wait;
    task.duration = p.duration;
    task.wait_start = p.wait_start;
    task.wait_frame = p.wait_frame;
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& e) {
            log_.error(std::string("routine failed: ") + e.what());
        } catch (...) {
            log_.error("routine failed with an unknown exception");
        }
        p.error = nullptr;
    }
    // An escaped exception also takes the coroutine to its final suspend point, so a failed
    // routine ends here as well.
    if (h.done()) end_task(index);
}

void Scheduler::stop(Id id) {
    std::size_t i = task_index(id);
    if (i == tasks_.size()) return;
    end_task(i);
    reap_when_idle();
}

void Scheduler::stop_routines_of(const void* owner) {
    auto it = owned_.find(owner);
    if (it == owned_.end() || it->second.tasks.empty()) return;
    // The ids are taken out first, as the map entry may be erased. Some may belong to ended or
    // dropped tasks; end_task() and the index check pass over these.
    auto ids = std::move(it->second.tasks);
    it->second.tasks.clear();
    if (it->second.calls.empty()) owned_.erase(it);
    for (Id id : ids)
        if (std::size_t i = task_index(id); i != tasks_.size()) end_task(i);
    reap_when_idle();
}

bool Scheduler::running(Id id) const {
    std::size_t i = task_index(id);
    return i != tasks_.size() && !tasks_[i].ended;
}

std::size_t Scheduler::routine_count() const { return live_tasks_; }

Scheduler::Id Scheduler::schedule(const void* owner, double delay, std::function<void()> fn) {
    Id id = next_id_++;
    // Frame and time are both stored: even with a delay of 0 the call waits for a later frame.
    calls_.push_back(Call{owner, id, clock_.time(), clock_.frame(), delay, std::move(fn)});
    owned_[owner].calls.push_back(id);
    return id;
}

void Scheduler::cancel_calls_of(const void* owner) {
    auto it = owned_.find(owner);
    if (it == owned_.end() || it->second.calls.empty()) return;
    auto ids = std::move(it->second.calls);
    it->second.calls.clear();
    if (it->second.tasks.empty()) owned_.erase(it);
    for (Id id : ids)
        if (std::size_t i = call_index(id); i != calls_.size()) end_call(i);
    reap_when_idle();
}

bool Scheduler::has_calls_of(const void* owner) const {
    auto it = owned_.find(owner);
    if (it == owned_.end()) return false;
    return std::any_of(it->second.calls.begin(), it->second.calls.end(), [this](Id id) {
        std::size_t i = call_index(id);
        return i != calls_.size() && !calls_[i].ended;
    });
}

bool Scheduler::due(const Task& t) const {
    // Nothing resumes in the frame its wait began, so every wait lasts at least one frame.
    if (clock_.frame() <= t.wait_frame) return false;
    switch (t.wait) {
        case Routine::Wait::None:
        case Routine::Wait::NextFrame:
            return true;
        case Routine::Wait::Scaled:
            // The tolerance lets a wait end when rounding leaves the difference slightly short: a
            // 2 second wait begun at 5 ends at about 7.
            return clock_.time() - t.wait_start + Clock::kEpsilon >= t.duration;
        case Routine::Wait::Unscaled:
            return clock_.unscaled_time() - t.wait_start + Clock::kEpsilon >= t.duration;
    }
    return false;
}

void Scheduler::run_due() {
    in_run_ = true;
    // Indexes, not iterators: a routine may start another, which appends to the list.
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        const Task& t = tasks_[i];
        if (t.ended || !due(t)) continue;
        resume(i);
    }
    for (std::size_t i = 0; i < calls_.size(); ++i) {
        if (calls_[i].ended || clock_.frame() <= calls_[i].frame) continue;
        if (clock_.time() - calls_[i].start + Clock::kEpsilon < calls_[i].delay) continue;
        auto fn = std::move(calls_[i].fn);  // the call may schedule more, moving calls_
        // Ended before it runs, so the call no longer counts in has_calls_of(), and cancelling its
        // owner's calls from inside leaves it alone.
        end_call(i);
        try {
            fn();
        } catch (const std::exception& e) {
            log_.error(std::string("scheduled call failed: ") + e.what());
        }
    }
    in_run_ = false;
    reap_when_idle();
}

void Scheduler::reap() {
    // Destroying a routine's frame runs the destructors of its locals, which may end other
    // routines: the ended ones are taken first, and their frames destroyed after.
    std::vector<Routine::Handle> frames;
    std::vector<std::function<void()>> fns;
    while (!ended_tasks_.empty() || !ended_calls_.empty()) {
        frames.clear();
        for (std::size_t i : ended_tasks_)
            if (auto h = std::exchange(tasks_[i].handle, {})) frames.push_back(h);
        ended_tasks_.clear();
        for (std::size_t i : ended_calls_)
            if (calls_[i].fn) fns.push_back(std::move(calls_[i].fn));
        ended_calls_.clear();
        // Destructors run below may stop more work; the raised count keeps them from entering
        // reap() again, and the loop picks up what they ended.
        ++running_;
        for (auto h : frames) h.destroy();
        fns.clear();
        --running_;
    }
    compact();
}

void Scheduler::compact() {
    // Ended entries are skipped by every scan; they are dropped once they are a quarter of a
    // list, so that a teardown of N owners moves each entry a bounded number of times.
    auto forget_id = [this](const void* owner, Id id, bool task) {
        auto it = owned_.find(owner);
        if (it == owned_.end()) return;
        auto& ids = task ? it->second.tasks : it->second.calls;
        if (auto at = std::find(ids.begin(), ids.end(), id); at != ids.end()) ids.erase(at);
        if (it->second.tasks.empty() && it->second.calls.empty()) owned_.erase(it);
    };
    constexpr std::size_t kSlack = 32;
    // With 33 ended tasks the list is compacted at up to 131 entries (33 * 4 = 132) but not at
    // 132; with 32 or fewer it is left alone.
    if (dead_tasks_ > kSlack && dead_tasks_ * 4 > tasks_.size()) {
        std::erase_if(tasks_, [&](const Task& t) {
            if (!t.ended) return false;
            forget_id(t.owner, t.id, true);
            return true;
        });
        dead_tasks_ = 0;
    }
    if (dead_calls_ > kSlack && dead_calls_ * 4 > calls_.size()) {
        std::erase_if(calls_, [&](const Call& c) {
            if (!c.ended) return false;
            forget_id(c.owner, c.id, false);
            return true;
        });
        dead_calls_ = 0;
    }
}

}  // namespace qv
