#pragma once

#include "engine/core/object.h"

namespace mud {

// Turns `upper` and `lower` (a joint and a joint below it, a shoulder and an elbow) so that
// `end` (below `lower`, a wrist) reaches `target`, or comes as near as the two bone lengths
// allow. The middle joint opens or closes in the plane the chain already bends in (a straight
// chain bends it towards `pole`), then the chain swings about the upper joint onto the
// target. Only rotations change; the end keeps its local rotation.
void solveTwoBoneIK(Transform& upper, Transform& lower, const Transform& end, Vec3 target,
                    Vec3 pole = {0, -1, 0});

}  // namespace mud
