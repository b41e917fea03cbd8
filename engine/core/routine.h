#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace qv {

class Scheduler;

// A routine is a C++20 coroutine owned by a component: a timed sequence written as straight-line
// code. `co_await seconds(d)` waits d seconds of scaled time, `co_await real_seconds(d)` of
// unscaled time, `co_await next_frame()` one frame.
class Routine {
public:
    enum class Wait { None, NextFrame, Scaled, Unscaled };

    struct promise_type {
        Scheduler* scheduler = nullptr;
        Wait wait = Wait::None;
        double duration = 0;
        double wait_start = 0;
        std::int64_t wait_frame = 0;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        // Suspended until the scheduler adopts it, which then runs it at once up to its first wait.
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    Handle handle_;
};

struct WaitAwaiter {
    Routine::Wait kind;
    double duration;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits until `d` seconds of scaled time have gathered; holds while the time scale is 0.
inline WaitAwaiter seconds(double d) { return {Routine::Wait::Scaled, d}; }
// Waits `d` seconds of real time, whatever the time scale.
inline WaitAwaiter real_seconds(double d) { return {Routine::Wait::Unscaled, d}; }
// Waits until the next frame's routine step.
inline WaitAwaiter next_frame() { return {Routine::Wait::NextFrame, 0}; }

}  // namespace qv
