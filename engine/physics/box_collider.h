/*
 * Declares a collider shaped as a box, one unit along each side by default.
 */
#pragma once

#include "engine/physics/collider.h"

namespace mud {

class BoxCollider : public Collider {
public:
    static void describe(Schema<BoxCollider>& s);
    ShapeField<Vec3> center;
    ShapeField<Vec3> size = Vec3{1, 1, 1};
    void shape(ShapeDesc& out) const override;
};

}  // namespace mud
