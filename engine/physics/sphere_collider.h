/*
 * A collider defined by just a centre and a radius, which defaults to 0.5.
 */
#pragma once

#include "engine/physics/collider.h"

namespace mud {

class SphereCollider : public Collider {
public:
    static void describe(Schema<SphereCollider>& s);
    ShapeField<Vec3> center;
    ShapeField<float> radius = 0.5f;
    void shape(ShapeDesc& out) const override;
};

}  // namespace mud
