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
        if (t->handle) t->handle.destroy();
}

Scheduler::Id Scheduler::start(const void* owner, Routine routine) {
    auto handle = routine.release();
    if (!handle) return 0;
    handle.promise().scheduler = this;
    auto task = std::make_unique<Task>(Task{handle, owner, next_id_++});
    Task& ref = *task;
    tasks_.push_back(std::move(task));
    resume(ref);
    if (ref.handle.done() || ref.cancelled) {
        Id id = ref.id;
        ref.cancelled = true;
        if (!in_run_) reap();
        (void)id;
        return 0;
    }
    return ref.id;
}

void Scheduler::resume(Task& task) {
    task.running = true;
    task.handle.resume();
    task.running = false;
    auto& p = task.handle.promise();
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
    }
}

void Scheduler::stop(Id id) {
    for (auto& t : tasks_)
        if (t->id == id) t->cancelled = true;
    if (!in_run_) reap();
}

void Scheduler::stop_routines_of(const void* owner) {
    bool any = false;
    for (auto& t : tasks_)
        if (t->owner == owner && !t->cancelled) t->cancelled = any = true;
    if (any && !in_run_) reap();
}

bool Scheduler::running(Id id) const {
    return std::any_of(tasks_.begin(), tasks_.end(), [id](const auto& t) {
        return t->id == id && !t->cancelled && !t->handle.done();
    });
}

std::size_t Scheduler::routine_count() const {
    return std::count_if(tasks_.begin(), tasks_.end(),
                         [](const auto& t) { return !t->cancelled && !t->handle.done(); });
}

Scheduler::Id Scheduler::schedule(const void* owner, double delay, std::function<void()> fn) {
    Id id = next_id_++;
    calls_.push_back(Call{owner, id, clock_.time(), clock_.frame(), delay, std::move(fn)});
    return id;
}

void Scheduler::cancel_calls_of(const void* owner) {
    for (auto& c : calls_)
        if (c.owner == owner) c.cancelled = true;
    if (!in_run_) std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
}

bool Scheduler::has_calls_of(const void* owner) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [owner](const Call& c) { return c.owner == owner && !c.cancelled; });
}

bool Scheduler::due(const Routine::promise_type& p) const {
    // Nothing resumes in the frame its wait began, so every wait lasts at least one frame.
    if (clock_.frame() <= p.wait_frame) return false;
    switch (p.wait) {
        case Routine::Wait::None:
        case Routine::Wait::NextFrame:
            return true;
        case Routine::Wait::Scaled:
            return clock_.time() - p.wait_start + Clock::kEpsilon >= p.duration;
        case Routine::Wait::Unscaled:
            return clock_.unscaled_time() - p.wait_start + Clock::kEpsilon >= p.duration;
    }
    return false;
}

void Scheduler::run_due() {
    in_run_ = true;
    // Indexes, not iterators: a routine may start another, which appends to the list.
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        Task& t = *tasks_[i];
        if (t.cancelled || t.handle.done() || !due(t.handle.promise())) continue;
        resume(t);
    }
    for (std::size_t i = 0; i < calls_.size(); ++i) {
        if (calls_[i].cancelled || clock_.frame() <= calls_[i].frame) continue;
        if (clock_.time() - calls_[i].start + Clock::kEpsilon < calls_[i].delay) continue;
        calls_[i].cancelled = true;
        auto fn = std::move(calls_[i].fn);  // the call may schedule more, moving calls_
        try {
            fn();
        } catch (const std::exception& e) {
            log_.error(std::string("scheduled call failed: ") + e.what());
        }
    }
    in_run_ = false;
    reap();
}

void Scheduler::reap() {
    std::erase_if(tasks_, [](const std::unique_ptr<Task>& t) {
        if (t->running) return false;
        if (t->cancelled || t->handle.done()) {
            t->handle.destroy();
            return true;
        }
        return false;
    });
    std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
}

}  // namespace qv

