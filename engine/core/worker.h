#pragma once

#include <future>

namespace mud {

// How start-up work is handed to std::async: on a worker thread where threads exist, falling
// back to the caller when none can be made; in place, at get(), where there are no threads
// at all (a browser build without shared memory), since asking for a thread there never returns.
constexpr std::launch workerLaunch() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return std::launch::deferred;
#else
    return std::launch::async | std::launch::deferred;
#endif
}

}  // namespace mud
