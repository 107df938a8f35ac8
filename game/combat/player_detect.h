#pragma once

#include "engine/core/registry.h"

namespace mud::game {

// A forward sensor: every frame it sweeps a sphere along its forward axis and keeps the
// player object the sweep meets first. Outputs only ever change to a newer detection.
class PlayerDetect : public Component {
public:
    static void describe(Schema<PlayerDetect>& s);

    float sphereRadius = 0;  // the width of the sensor
    float maxDistance = 0;   // its range

    Ref<GameObject> currentHitObject;
    float currentHitDistance = 0;
    Vec3 origin;
    Vec3 direction;

    // The sweep met the player this frame (the outputs keep older detections).
    bool inSight() const { return inSight_; }

    void update() override;

private:
    bool inSight_ = false;
};

}  // namespace mud::game
