#pragma once

namespace mud::game {

// Wraps once (not repeatedly) into (-360, 360] and clamps to [min, max]: -800 becomes -440
// before the clamp. The orbit camera and the mouse-look prop share this rule.
constexpr float clampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    if (angle < min) return min;
    if (angle > max) return max;
    return angle;
}

}  // namespace mud::game
