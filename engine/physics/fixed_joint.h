#pragma once

#include "engine/physics/joint.h"

namespace mud {

// Holds the two bodies in the pose they had when it was made.
class FixedJoint : public Joint {
public:
    static void describe(Schema<FixedJoint>& s);
};

}  // namespace mud
