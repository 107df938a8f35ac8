#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/math/vec.h"

namespace mud {

// A draggable on-screen steering wheel: turning it with a finger or pointer 0 writes the steer axis
// in -1..1; released, it springs back to the centre.
class SteeringWheel : public Component {
public:
    static void describe(Schema<SteeringWheel>& s);
    std::string axis = "Steer";
    float maxAngle = 180;     // wheel degrees for full lock at steering sensitivity 1
    float returnSpeed = 540;  // degrees per second back to centre when released

    float angle() const { return angle_; }  // positive: turned clockwise (right)
    bool held() const { return held_; }
    // Wheel degrees for full lock: maxAngle over the steering sensitivity.
    float fullLock() const;
    // The angle the picture shows: the steering the vehicle gets, the keyboard's and the
    // gamepad's included, at this wheel's lock.
    float shownAngle() const { return shownAngle_; }

    void update() override;
    void onDisable() override;

private:
    void showPicture();

    float angle_ = 0;
    float shownAngle_ = 0;
    float lastPointerAngle_ = 0;
    bool held_ = false;
    long gripId_ = -1;  // the contact turning it
};

}  // namespace mud
