#pragma once

#include "engine/math/vec.h"

namespace mud {

// What the renderer takes from the vehicle module when it is built: the day-night cycle's
// light and the camera fade's overlay. Each returns false when there is none.
struct DayLight {
    Vec3 travel;  // the direction the light travels
    Color color;  // times its intensity
    Color ambient;
    float night = 0;  // 0 full day .. 1 night
};
bool dayNightLight(DayLight& out);
bool fadeOverlayColor(Color& out);

}  // namespace mud
