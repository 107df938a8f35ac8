#pragma once

#include "engine/core/registry.h"

namespace mud::game {

// Circles a target at a fixed distance under drag input, coasting to a stop after release.
// Runs after every update, so it places the camera after the target has moved.
class OrbitCam : public Component {
public:
    static void describe(Schema<OrbitCam>& s);
    static float ClampAngle(float angle, float min, float max);

    Ref<GameObject> target;
    float distance = 5;
    float xSpeed = 120;
    float ySpeed = 120;
    float yMinLimit = -20;
    float yMaxLimit = 80;
    float smoothTime = 2;  // decay rate of the velocities, per second

    float rotationYAxis = 0;  // yaw, unbounded
    float rotationXAxis = 0;  // pitch, within the limits after each frame
    float velocityX = 0;      // degrees per frame
    float velocityY = 0;      // degrees per frame, subtracted from the pitch

    void start() override;
    void lateUpdate() override;

private:
    bool reportedUnset_ = false;
};

}  // namespace mud::game
