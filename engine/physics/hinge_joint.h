#pragma once

#include "engine/physics/joint.h"

namespace mud {

// Turns about `axis` through `anchor`; optional limits in degrees from the pose it was made in.
class HingeJoint : public Joint {
public:
    static void describe(Schema<HingeJoint>& s);
    bool useLimits = false;
    float minAngle = -90;
    float maxAngle = 90;
};

}  // namespace mud
