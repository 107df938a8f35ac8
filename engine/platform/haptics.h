#pragma once

namespace mud {

// The device's vibration motor: a phone's, through its browser. The desktop and headless runs
// have none. Every pulse is counted, so that tests can see it was asked for.
class Haptics {
public:
    static void pulse(float seconds);
    static int pulses();  // asked for since the last reset
    static void reset();
};

}  // namespace mud
