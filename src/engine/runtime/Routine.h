// Routines: C++20 coroutines that wait across frames. A behaviour starts one with
// `startRoutine(myRoutine())`; inside, `co_await WaitSeconds{1.5f}` waits in scaled
// time, `co_await WaitRealtime{1}` in real time, `co_await NextFrame{}` one frame.
// A routine resumes in the first frame after its wait has passed, on the main
// thread, and ends with its owner (destroyed or deactivated).
#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace eng {

enum class WaitKind { None, Frame, Scaled, Real };

class Routine {
public:
    struct promise_type {
        WaitKind kind = WaitKind::None;
        double until = 0;
        int64_t suspendFrame = 0;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

namespace detail {
double clockTime(WaitKind k);
int64_t clockFrame();
/// A float span as the decimal it was written as (0.1f gives 0.1), so that a wait of
/// 0.1 s at 60 frames a second ends with frame 6, not a frame late for the float's rounding.
double decimalSeconds(float seconds);
}  // namespace detail

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().kind = WaitKind::Scaled;
        h.promise().until = detail::clockTime(WaitKind::Scaled) + detail::decimalSeconds(seconds);
        h.promise().suspendFrame = detail::clockFrame();
    }
    void await_resume() const noexcept {}
};

struct WaitRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().kind = WaitKind::Real;
        h.promise().until = detail::clockTime(WaitKind::Real) + detail::decimalSeconds(seconds);
        h.promise().suspendFrame = detail::clockFrame();
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().kind = WaitKind::Frame;
        h.promise().suspendFrame = detail::clockFrame();
    }
    void await_resume() const noexcept {}
};

}  // namespace eng
