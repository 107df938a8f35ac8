/*
 * Counts each request for a vibration and passes it on to the platform, whether or not that has a
 * motor.
 */
#include "engine/platform/haptics.h"

#include "engine/platform/vibration.h"

namespace mud {

namespace {
int g_pulses = 0;
}  // namespace

void Haptics::pulse(float seconds) {
    ++g_pulses;
    vibrateDevice(seconds);
}

int Haptics::pulses() {
    return g_pulses;
}

void Haptics::reset() {
    g_pulses = 0;
}

}  // namespace mud
