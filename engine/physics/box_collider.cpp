/*
 * Registers a box's centre and size after the Collider base, and copies both into the shape
 * description.
 */
#include "engine/physics/box_collider.h"

namespace mud {

void BoxCollider::describe(Schema<BoxCollider>& s) {
    s.base<Collider>();
    s.field("center", &BoxCollider::center);
    s.field("size", &BoxCollider::size);
}

void BoxCollider::shape(ShapeDesc& out) const {
    out.kind = ShapeDesc::Kind::Box;
    out.center = center;
    out.size = size;
}

}  // namespace mud
