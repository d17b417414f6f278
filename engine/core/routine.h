#pragma once
// Resumable routines: a member function returning Routine that waits with
// `co_await WaitSeconds(4.0f)` (scaled seconds) or `co_await NextFrame()`.
// The first stretch runs at once when started; the World resumes it after
// the frame's updates once its wait is over (RoutineRunner, below).
#include <coroutine>
#include <exception>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/time.h"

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

class Component;

// The routines running in a World. A routine belongs to a component and
// stops for good when that component is switched off or destroyed; a wait
// of any length lasts at least until the next frame.
class RoutineRunner {
public:
    // Runs the first stretch now; logs and drops it when the owner is switched off.
    void Start(Component* owner, Routine routine, const Time& time);
    void Stop(const Component* owner);
    // Resumes every routine whose wait is over.
    void Run(const Time& time);
    void Clear() { routines_.clear(); }

private:
    struct Running {
        Ref<Component> owner;
        Routine routine;
        double resumeAt = 0.0;
        long notBeforeFrame = 0;
    };
    std::vector<Running> routines_;
};

}  // namespace hm
