#pragma once
// Timed routines as C++20 coroutines:
//
//   Routine respawn() {
//       co_await wait(1.5f);       // seconds of game time
//       co_await nextFrame();      // the same as wait(0): resumes on the next frame
//   }
//   startRoutine(respawn());
//
// A routine runs at once up to its first wait, waits in game time (so the global time scale
// stretches it), and ends when the object that owns it is removed or deactivated.
#include <coroutine>
#include <exception>
#include <utility>

namespace glyph {

class Routine {
public:
    struct promise_type {
        float waitSeconds = 0;       // set by the awaiter the routine stopped at
        std::exception_ptr error;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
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
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().waitSeconds = seconds; }
    void await_resume() const noexcept {}
};

// A wait that is not a positive number (NaN included) is a zero wait: it resumes on the next frame.
inline WaitSeconds wait(float seconds) { return {seconds > 0 ? seconds : 0}; }
inline WaitSeconds nextFrame() { return {0}; }

} // namespace glyph
