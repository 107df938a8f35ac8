/*
 * Adds no fields to those of the base joint.
 */
#include "engine/physics/fixed_joint.h"

namespace mud {

void FixedJoint::describe(Schema<FixedJoint>& s) {
    s.base<Joint>();
}

}  // namespace mud
