/*
 * Runs coroutines that pause for game time, a frame or an async operation. A chain of nested
 * routines is driven from its outermost handle: the wait, innermost and next fields of that root
 * promise say what it waits for and where to continue.
 */
#include "engine/core/routine.h"

#include "engine/core/time.h"

namespace mud {

using P = Routine::promise_type;

// Switching between a nested routine and its parent goes through resume()'s loop instead of
// symmetric transfer, which needs tail calls that not every target has; the stack stays flat
// either way.
void P::FinalAwaiter::await_suspend(Handle h) noexcept {
    P& p = h.promise();
    if (p.parent) {
        P& root = p.rootHandle().promise();
        root.innermost = p.parent;
        root.next = p.parent;
    }
}

void P::WaitAwaiter::await_suspend(Handle h) noexcept {
    P& root = self->rootHandle().promise();
    root.wait = wait;
    root.innermost = h;
}

P::WaitAwaiter P::await_transform(Seconds s) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Seconds;
    w.until = Time::time() + s.seconds;
    return {this, w};
}

P::WaitAwaiter P::await_transform(NextFrame) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::NextFrame;
    return {this, w};
}

P::WaitAwaiter P::await_transform(std::shared_ptr<AsyncOperation> op) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Async;
    w.operation = std::move(op);
    return {this, w};
}

void P::NestedAwaiter::await_suspend(Handle h) noexcept {
    P& cp = child.promise();
    cp.parent = h;
    cp.root = h.promise().rootHandle();
    cp.root.promise().innermost = child;
    cp.root.promise().next = child;
}

// Passes on only the handle; the awaited Routine keeps ownership, so it must live until the child
// has finished.
P::NestedAwaiter P::await_transform(Routine&& nested) {
    return {nested.handle_};
}

void Routine::resume() {
    if (done()) return;
    P& p = handle_.promise();
    // Restarts at the routine that paused, however deep. An empty next after a step means a wait
    // or the end of the root.
    Handle next = p.innermost && !p.innermost.done() ? p.innermost : handle_;
    p.wait = RoutineWait{};
    while (next) {
        p.next = nullptr;
        next.resume();
        next = p.next;
    }
}

const RoutineWait& Routine::wait() const {
    static const RoutineWait none;
    return handle_ ? handle_.promise().wait : none;
}

}  // namespace mud
