/*
 * Keeps one process-wide autoplay function pointer, which set() replaces and get() returns.
 */
#include "engine/app/autoplay.h"

namespace mud {

namespace {
AutoplayFn& registered() {
    static AutoplayFn fn = nullptr;
    return fn;
}
}  // namespace

void Autoplay::set(AutoplayFn fn) {
    registered() = fn;
}
AutoplayFn Autoplay::get() {
    return registered();
}

}  // namespace mud
