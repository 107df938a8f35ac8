/*
 * Registers the base joint's fields, then the hinge's own limit settings.
 */
#include "engine/physics/hinge_joint.h"

namespace mud {

void HingeJoint::describe(Schema<HingeJoint>& s) {
    s.base<Joint>();
    s.field("useLimits", &HingeJoint::useLimits);
    s.field("minAngle", &HingeJoint::minAngle);
    s.field("maxAngle", &HingeJoint::maxAngle);
}

}  // namespace mud
