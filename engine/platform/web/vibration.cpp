#include "engine/platform/vibration.h"

#include <emscripten.h>

namespace mud {

// Phones' browsers vibrate through the page (desktop browsers take the call and do nothing).
void vibrateDevice(float seconds) {
    const int ms = seconds > 0 ? static_cast<int>(seconds * 1000.0f) : 0;
    EM_ASM(
        {
            if (typeof navigator == 'object' && navigator.vibrate) navigator.vibrate($0);
        },
        ms);
}

}  // namespace mud
