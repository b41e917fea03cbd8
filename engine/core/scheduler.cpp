#include "engine/core/scheduler.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/log.h"

namespace qv {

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

Scheduler::Id Scheduler::start(const void* owner, Routine routine) {
    auto handle = routine.release();
    if (!handle) return 0;
    handle.promise().scheduler = this;
    Id id = next_id_++;
    tasks_.push_back(Task{handle, owner, id});
    std::size_t index = tasks_.size() - 1;
    resume(index);
    Task& t = tasks_[index];
    if (t.done || t.cancelled) {
        t.cancelled = true;
        needs_reap_ = true;
        reap_when_idle();
        return 0;
    }
    return id;
}

void Scheduler::resume(std::size_t index) {
    Routine::Handle h = tasks_[index].handle;
    ++running_;
    h.resume();
    --running_;
    Task& task = tasks_[index];  // the routine may have started others and moved the list
    auto& p = h.promise();
    task.done = h.done();
    task.wait = p.wait;
    task.duration = p.duration;
    task.wait_start = p.wait_start;
    task.wait_frame = p.wait_frame;
    if (task.done) needs_reap_ = true;
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& e) {
            log_.error(std::string("routine failed: ") + e.what());
        } catch (...) {
            log_.error("routine failed with an unknown exception");
        }
        p.error = nullptr;
        task.cancelled = true;
        needs_reap_ = true;
    }
}

void Scheduler::stop(Id id) {
    for (auto& t : tasks_)
        if (t.id == id && !t.cancelled) t.cancelled = needs_reap_ = true;
    reap_when_idle();
}

void Scheduler::stop_routines_of(const void* owner) {
    bool any = false;
    for (auto& t : tasks_)
        if (t.owner == owner && !t.cancelled) t.cancelled = any = true;
    if (!any) return;
    needs_reap_ = true;
    reap_when_idle();
}

bool Scheduler::running(Id id) const {
    return std::any_of(tasks_.begin(), tasks_.end(),
                       [id](const Task& t) { return t.id == id && !t.cancelled && !t.done; });
}

std::size_t Scheduler::routine_count() const {
    return std::count_if(tasks_.begin(), tasks_.end(),
                         [](const Task& t) { return !t.cancelled && !t.done; });
}

Scheduler::Id Scheduler::schedule(const void* owner, double delay, std::function<void()> fn) {
    Id id = next_id_++;
    calls_.push_back(Call{owner, id, clock_.time(), clock_.frame(), delay, std::move(fn)});
    return id;
}

void Scheduler::cancel_calls_of(const void* owner) {
    for (auto& c : calls_)
        if (c.owner == owner) c.cancelled = true;
    needs_reap_ = true;
    reap_when_idle();
}

bool Scheduler::has_calls_of(const void* owner) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [owner](const Call& c) { return c.owner == owner && !c.cancelled; });
}

bool Scheduler::due(const Task& t) const {
    // Nothing resumes in the frame its wait began, so every wait lasts at least one frame.
    if (clock_.frame() <= t.wait_frame) return false;
    switch (t.wait) {
        case Routine::Wait::None:
        case Routine::Wait::NextFrame:
            return true;
        case Routine::Wait::Scaled:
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
        if (t.cancelled || t.done || !due(t)) continue;
        resume(i);
    }
    for (std::size_t i = 0; i < calls_.size(); ++i) {
        if (calls_[i].cancelled || clock_.frame() <= calls_[i].frame) continue;
        if (clock_.time() - calls_[i].start + Clock::kEpsilon < calls_[i].delay) continue;
        calls_[i].cancelled = needs_reap_ = true;
        auto fn = std::move(calls_[i].fn);  // the call may schedule more, moving calls_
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
    // Destroying a routine's frame runs the destructors of its locals, which may stop other
    // routines: the list is settled first, and the frames are destroyed after.
    while (needs_reap_) {
        needs_reap_ = false;
        std::vector<Routine::Handle> ended;
        std::erase_if(tasks_, [&](const Task& t) {
            if (!t.cancelled && !t.done) return false;
            ended.push_back(t.handle);
            return true;
        });
        std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
        ++running_;
        for (auto h : ended) h.destroy();
        --running_;
    }
}

}  // namespace qv
