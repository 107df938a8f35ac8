/*
 * Supplies a sphere's geometry: shape() copies the current centre and radius into the description
 * without applying any scale.
 */
#include "engine/physics/sphere_collider.h"

namespace mud {

void SphereCollider::describe(Schema<SphereCollider>& s) {
    s.base<Collider>();
    s.field("center", &SphereCollider::center);
    s.field("radius", &SphereCollider::radius);
}

void SphereCollider::shape(ShapeDesc& out) const {
    out.kind = ShapeDesc::Kind::Sphere;
    out.center = center;
    out.radius = radius;
}

}  // namespace mud
