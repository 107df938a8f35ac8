#pragma once

namespace mud {

// Runs the device's motor for that long, where there is one to run; nothing elsewhere.
void vibrateDevice(float seconds);

}  // namespace mud
