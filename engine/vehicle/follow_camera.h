#pragma once

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/math/vec.h"

namespace mud {

// Follows `target` from behind and above, smoothing position and heading, in lateUpdate.
// A sphere cast from the target keeps it from passing through walls and the ground. It jumps
// straight into place when the target changes or moves further than `snapDistance` at once.
class FollowCamera : public Component {
public:
    static void describe(Schema<FollowCamera>& s);

    Ref<GameObject> target;
    float distance = 6;
    float height = 2.5f;
    float lookHeight = 1.0f;    // aims this far above the target's origin
    float damping = 5;          // position smoothing, per second
    float rotationDamping = 3;  // heading smoothing, per second
    float clearance = 0.3f;     // radius of the cast, kept between camera and surfaces
    float snapDistance = 20;

    void setTarget(GameObject* t);
    void snap();  // jumps into place on the next lateUpdate
    // A jolt of `amplitude` metres that dies away over `seconds` of game time.
    void shake(float seconds, float amplitude);
    bool shaking() const { return shakeLeft_ > 0; }

    void lateUpdate() override;

private:
    Vec3 desiredPosition(float heading) const;
    GameObject* lastTarget_ = nullptr;
    Vec3 lastTargetPosition_;
    float heading_ = 0;
    bool snap_ = true;
    bool loggedTarget_ = false;
    float shakeLeft_ = 0;
    float shakeSeconds_ = 0;
    float shakeAmplitude_ = 0;
    Vec3 shakeOffset_;  // added last frame, taken off before smoothing
};

}  // namespace mud
