/*
 * Registers the capsule's fields and copies their current values into the description that the
 * physics world builds from.
 */
#include "engine/physics/capsule_collider.h"

namespace mud {

void CapsuleCollider::describe(Schema<CapsuleCollider>& s) {
    s.base<Collider>();
    s.field("center", &CapsuleCollider::center);
    s.field("radius", &CapsuleCollider::radius);
    s.field("height", &CapsuleCollider::height);
    s.field("direction", &CapsuleCollider::direction,
            {{"X", Direction::X}, {"Y", Direction::Y}, {"Z", Direction::Z}});
}

void CapsuleCollider::shape(ShapeDesc& out) const {
    out.kind = ShapeDesc::Kind::Capsule;
    out.center = center;
    out.radius = radius;
    out.height = height;
    // The enum's order gives 0, 1 and 2 for x, y and z, as ShapeDesc expects, so reordering it
    // would turn the capsules.
    out.direction = static_cast<int>(direction.get());
}

}  // namespace mud
