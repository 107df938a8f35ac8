/*
 * Swings one local angle of a joint along a cosine of the accumulated frame time. start checks the
 * period and captures the rest angles; update writes those back with the chosen axis replaced.
 */
#include "game/workshop/rocker.h"

#include <cmath>
#include <numbers>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"

namespace mud::game {

void Rocker::describe(Schema<Rocker>& s) {
    s.field("axis", &Rocker::axis, {{"X", Axis::X}, {"Y", Axis::Y}, {"Z", Axis::Z}});
    s.field("from", &Rocker::from);
    s.field("to", &Rocker::to);
    s.field("period", &Rocker::period);
    s.field("phase", &Rocker::phase);
}

float Rocker::angleAt(float seconds) const {
    const float turn = 2 * std::numbers::pi_v<float> * (seconds / period + phase);
    // With from 0, to 90, period 4 and phase 0, this gives 0 at 0 s, 45 at 1 s, 90 at 2 s and 0
    // again at 4 s.
    return from + (to - from) * 0.5f * (1 - std::cos(turn));
}

void Rocker::start() {
    // angleAt divides by the period, so update does nothing unless this holds.
    valid_ = period > 0;
    if (!valid_) {
        Log::error(gameObject().path() + ": Rocker.period must be above 0, got " +
                   std::to_string(period));
        return;
    }
    rest_ = transform().localEulerAngles();
}

void Rocker::update() {
    if (!valid_) return;
    elapsed_ += Time::deltaTime();
    Vec3 e = rest_;
    const float a = angleAt(elapsed_);
    switch (axis) {
        case Axis::X:
            e.x = a;
            break;
        case Axis::Y:
            e.y = a;
            break;
        case Axis::Z:
            e.z = a;
            break;
    }
    transform().setLocalEulerAngles(e);
}

}  // namespace mud::game
