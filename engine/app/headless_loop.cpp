#include "engine/app/headless_loop.h"

#include <csignal>

#include "engine/core/input.h"
#include "engine/core/world.h"

namespace mud {

namespace {
volatile std::sig_atomic_t gStopSignal = 0;
extern "C" void onStopSignal(int) {
    gStopSignal = 1;
}
bool quitting() {
    return Application::quitRequested() || gStopSignal != 0;
}
}  // namespace

HeadlessLoop::HeadlessLoop(float frameTime, long frameLimit)
    : frameTime_(frameTime), frameLimit_(frameLimit) {}

bool HeadlessLoop::step() {
    if (ended_ || (frameLimit_ != kUnlimited && framesRun_ >= frameLimit_)) return false;
    World::get().frame(frameTime_);
    ++framesRun_;
    // A quit asked for between frames (by the driver, or a signal) still lets one frame end.
    ended_ = quitting();
    return true;
}

long HeadlessLoop::run(long frames) {
    long ran = 0;
    while (ran < frames && step()) {
        ++ran;
        if (ended_) break;
    }
    return ran;
}

void HeadlessLoop::quitOnSignals() {
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a driver blocked on its input wakes up and quits
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace mud
