#pragma once

#include "engine/core/registry.h"

namespace mud::game {

// Holds an object's local orientation at the one it started with, turned by the yaw and
// pitch offsets after clamping them to their limits. It reads no input: the offsets start
// at 0, so only limits that exclude 0 turn the object.
class SmoothMouseLook : public Component {
public:
    enum class RotationAxes { MouseXAndY = 0, MouseX = 1, MouseY = 2 };

    static void describe(Schema<SmoothMouseLook>& s);
    static float ClampAngle(float angle, float min, float max);

    RotationAxes axes = RotationAxes::MouseXAndY;
    float minimumX = -360;
    float maximumX = 360;
    float minimumY = -60;
    float maximumY = 60;

    float rotationX = 0;
    float rotationY = 0;
    Quat originalRotation;

    void start() override;
    void update() override;
};

}  // namespace mud::game
