/*
 * Copies the current day cycle and camera fade into plain values; without a current source, out
 * stays untouched.
 */
#include "engine/render/vehicle_hooks.h"

#include <algorithm>

#include "engine/render/camera_fade.h"
#include "engine/render/day_night_cycle.h"

namespace mud {

// night falls from 1 to 0 as the sun's elevation climbs from -0.05 to 0.25; at 0.1 it is 0.5.
bool dayNightLight(DayLight& out) {
    const DayNightCycle* cycle = DayNightCycle::current();
    if (!cycle) return false;
    out.travel = -cycle->sunDirection();
    out.color = cycle->sunColor() * cycle->sunIntensity();
    out.color.a = 1;
    out.ambient = cycle->ambientColor();
    // Dusk fades the night in over the last stretch of the sun's height.
    out.night = std::clamp(1.0f - (cycle->sunElevation() + 0.05f) / 0.3f, 0.0f, 1.0f);
    return true;
}

bool fadeOverlayColor(Color& out) {
    const CameraFade* fade = CameraFade::current();
    if (!fade || !fade->isActiveAndEnabled()) return false;
    out = fade->overlayColor();
    return out.a > 0;
}

}  // namespace mud
