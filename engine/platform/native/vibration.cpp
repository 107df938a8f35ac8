#include "engine/platform/vibration.h"

namespace mud {

void vibrateDevice(float /*seconds*/) {}  // desktops have no motor to run

}  // namespace mud
