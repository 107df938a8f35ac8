#pragma once

#include "engine/ui/widgets.h"

namespace mud {

// How an on-screen driving control shows that it is held: a little smaller and brighter, as a
// pressed button is. Only the picture changes; the control's rectangle stays where it is.
inline void showHeld(Image& image, bool held) {
    constexpr float kHeldScale = 0.93f;
    constexpr float kHeldHighlight = 0.3f;
    image.scale = held ? kHeldScale : 1.0f;
    image.highlight = held ? kHeldHighlight : 0.0f;
}

}  // namespace mud
