#pragma once

#include "engine/math/vec.h"

namespace mud {

// What the frame takes from the scene's DayNightCycle and CameraFade: the light of the time of
// day and the fade's overlay. Each returns false when there is none.
struct DayLight {
    Vec3 travel;  // the direction the light travels
    Color color;  // times its intensity
    Color ambient;
    float night = 0;  // 0 full day .. 1 night
};
bool dayNightLight(DayLight& out);
bool fadeOverlayColor(Color& out);

}  // namespace mud
