#pragma once

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/math/vec.h"

namespace mud {

// Follows `target` from behind and above, smoothing position and heading, in lateUpdate.
// A sphere cast from the target keeps it from passing through walls and the ground. It jumps
// straight into place when the target changes or moves further than `snapDistance` at once.
// A hard hit (the target's velocity changing faster than `shakeOnHit`) shakes it briefly.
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
    float shakeOnHit = 150;    // m/s^2 of the target's change of speed that shakes; 0: never
    float shakeAmount = 0.3f;  // metres at most, for the hardest hits
    float shakeTime = 0.45f;   // seconds a shake lasts

    void setTarget(GameObject* t);
    void snap();  // jumps into place on the next lateUpdate
    // A jolt of `amplitude` metres that dies away over `seconds` of game time.
    void shake(float seconds, float amplitude);
    bool shaking() const { return shakeLeft_ > 0; }

    void lateUpdate() override;
    float shake() const { return shake_; }  // metres the camera is thrown about now

private:
    Vec3 desiredPosition(float heading) const;
    Vec3 shakeOffset(Vec3 tp, float dt);
    GameObject* lastTarget_ = nullptr;
    Vec3 lastTargetPosition_;
    Vec3 lastTargetVelocity_;
    bool velocityKnown_ = false;
    float shake_ = 0;         // the shake's amplitude before it dies away
    float shakeLeft_ = 0;     // seconds to go
    float shakeSeconds_ = 0;  // how long this shake lasts in all
    float shakeClock_ = 0;
    Vec3 shakeOffset_;  // added last frame, taken off before smoothing
    float heading_ = 0;
    bool snap_ = true;
    bool loggedTarget_ = false;
};

}  // namespace mud
