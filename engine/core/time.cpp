/*
 * Holds the game clock in one shared struct that beginFrame moves on once a frame and the getters
 * read.
 */
#include "engine/core/time.h"

#include <algorithm>

namespace mud {
namespace {
struct Clock {
    float scale = 1;
    float delta = 0;
    float unscaledDelta = 0;
    double time = 0;
    double realtime = 0;
    long frames = 0;
};
Clock& clock() {
    static Clock c;
    return c;
}
}  // namespace

float Time::timeScale() { return clock().scale; }
void Time::setTimeScale(float scale) { clock().scale = std::max(0.0f, scale); }
float Time::deltaTime() { return clock().delta; }
float Time::unscaledDeltaTime() { return clock().unscaledDelta; }
double Time::time() { return clock().time; }
double Time::realtimeSinceStartup() { return clock().realtime; }
long Time::frameCount() { return clock().frames; }

void Time::beginFrame(float realFrameTime) {
    Clock& c = clock();
    float real = std::clamp(realFrameTime, 0.0f, kMaxFrameTime);
    c.unscaledDelta = real;
    // The cap comes before the scale: a 0.5 s frame at scale 2 gives 1/3 s unscaled and 2/3 s
    // delta.
    c.delta = real * c.scale;
    c.time += c.delta;
    // Uncapped, so long frames count here in full.
    c.realtime += realFrameTime;
    ++c.frames;
}

void Time::reset() { clock() = Clock{}; }

}  // namespace mud
