#pragma once

#include "engine/physics/collider.h"

namespace mud {

class BoxCollider : public Collider {
public:
    static void describe(Schema<BoxCollider>& s);
    Vec3 center;
    Vec3 size{1, 1, 1};
    void shape(ShapeDesc& out) const override;
};

}  // namespace mud
