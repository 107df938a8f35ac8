#pragma once

#include "engine/physics/collider.h"

namespace mud {

// A capsule along one local axis; `height` includes both caps.
class CapsuleCollider : public Collider {
public:
    enum class Direction { X, Y, Z };
    static void describe(Schema<CapsuleCollider>& s);
    ShapeField<Vec3> center;
    ShapeField<float> radius = 0.5f;
    ShapeField<float> height = 2.0f;
    ShapeField<Direction> direction = Direction::Y;
    void shape(ShapeDesc& out) const override;
};

}  // namespace mud
