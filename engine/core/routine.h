#pragma once
// Resumable routines: a member function returning Routine that waits with
// `co_await WaitSeconds(4.0f)` (scaled seconds) or `co_await NextFrame()`.
// The first stretch runs at once when started; the World resumes it after
// the frame's updates once its wait is over.
#include <coroutine>
#include <exception>

namespace hm {

struct Routine {
    struct promise_type {
        float waitSeconds = 0.0f;
        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(o.handle) { o.handle = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle) handle.destroy();
            handle = o.handle;
            o.handle = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle) handle.destroy();
    }

    std::coroutine_handle<promise_type> handle;
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
        h.promise().waitSeconds = seconds;
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept { h.promise().waitSeconds = 0.0f; }
    void await_resume() const noexcept {}
};

}  // namespace hm
