#pragma once

#include <exception>
#include <memory>
#include <utility>

// The browser toolchain's C++ library still has its coroutines under std::experimental.
#if __has_include(<coroutine>)
#include <coroutine>
namespace mud::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace mud::coro
#else
#include <experimental/coroutine>
namespace mud::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace mud::coro
#endif

namespace mud {

class AsyncOperation;

// What a suspended routine waits for. The world resumes it when the wait is over.
struct RoutineWait {
    enum class Kind { None, Seconds, NextFrame, Async } kind = Kind::None;
    double until = 0;                           // game time, for Seconds
    std::shared_ptr<AsyncOperation> operation;  // for Async
};

struct Seconds {
    float seconds;
};
struct NextFrame {};

// A resumable routine: a C++20 coroutine returning Routine. It may co_await Seconds{n},
// NextFrame{}, a std::shared_ptr<AsyncOperation>, or another Routine (run to its end).
class Routine {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    struct promise_type {
        RoutineWait wait;
        Handle innermost;  // the deepest nested routine now running (on the outermost promise)
        Handle next;       // what resume() runs next: a nested routine starting or finishing
        Handle parent;
        Handle root;
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(Handle h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        struct WaitAwaiter {
            promise_type* self;
            RoutineWait wait;
            bool await_ready() noexcept { return false; }
            void await_suspend(Handle) noexcept;
            void await_resume() noexcept {}
        };
        WaitAwaiter await_transform(Seconds s);
        WaitAwaiter await_transform(NextFrame);
        WaitAwaiter await_transform(std::shared_ptr<AsyncOperation> op);

        struct NestedAwaiter {
            Handle child;
            bool await_ready() noexcept { return !child || child.done(); }
            void await_suspend(Handle h) noexcept;
            void await_resume() noexcept {}
        };
        NestedAwaiter await_transform(Routine&& nested);
        Handle rootHandle() { return root ? root : Handle::from_promise(*this); }
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, nullptr);
        }
        return *this;
    }
    ~Routine() { reset(); }

    bool done() const { return !handle_ || handle_.done(); }
    // Runs until the next wait or the end.
    void resume();
    const RoutineWait& wait() const;

private:
    friend struct promise_type::NestedAwaiter;
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = nullptr;
    }
    Handle handle_;
};

}  // namespace mud
