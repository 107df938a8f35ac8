// Colliders in the physics world (see physics_world.cpp for the whole map):
//
//   shapes     a collider's description as a Bullet shape, scaled
//   objects    a collider on a body joins its compound; any other gets a collision object
//   lookups    the collider behind a collision object

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <string>

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

namespace mud {

namespace {

// Smallest half extent or radius a shape gets, so a zero size or scale still builds a shape with
// some volume.
constexpr float kMinExtent = 1e-3f;

// Tells whether a shape built from one description still fits the other. Scale is not part of a
// description; followMoves compares that separately.
bool sameDesc(const ShapeDesc& a, const ShapeDesc& b) {
    return a.kind == b.kind && a.center == b.center && a.size == b.size && a.radius == b.radius &&
           a.height == b.height && a.direction == b.direction && a.vertices == b.vertices &&
           a.triangles == b.triangles && a.heights == b.heights && a.columns == b.columns &&
           a.rows == b.rows && a.dataVersion == b.dataVersion;
}

const char* typeLabel(const Component& c) {
    return c.typeName().c_str();
}

}  // namespace

// --- shapes ------------------------------------------------------------------------------

btCollisionShape* PhysicsWorld::Impl::buildShape(Collider& c, const ShapeDesc& d, Vec3 s,
                                                 bool convexOnly) {
    Collider::State& st = *c.state();
    // ownTransform places the object by this offset. The height field replaces it below with its
    // own centre.
    st.offset = d.center;
    switch (d.kind) {
        case ShapeDesc::Kind::Box: {
            // Bullet takes half extents. Size (2, 0, 4) at scale 1 gives (1, 0, 2), and the clamp
            // then lifts the flat axis to 0.001.
            Vec3 h = absv(scale(d.size, s)) * 0.5f;
            h = {std::max(h.x, kMinExtent), std::max(h.y, kMinExtent), std::max(h.z, kMinExtent)};
            auto* box = new btBoxShape(toBt(h));
            // Bullet counts the margin inside the box, so a thin box needs a smaller one: a
            // smallest half extent of 0.1 gives 0.025, and 0.16 or more gives the full 0.04.
            box->setMargin(std::min(0.04f, 0.25f * minComponent(h)));
            return box;
        }
        case ShapeDesc::Kind::Sphere:
            // A sphere cannot stretch into an ellipsoid, so the largest axis scale wins: radius
            // 0.5 at scale (1, 3, 2) becomes 1.5.
            return new btSphereShape(std::max(std::fabs(d.radius) * maxComponent(s), kMinExtent));
        case ShapeDesc::Kind::Capsule: {
            int axis = std::clamp(d.direction, 0, 2);
            float along = axis == 0 ? s.x : (axis == 1 ? s.y : s.z);
            float across = axis == 0 ? std::max(s.y, s.z)
                                     : (axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
            float r = std::max(std::fabs(d.radius) * across, kMinExtent);
            // The described height runs from tip to tip, while Bullet wants only the part between
            // the cap centres. Height 2 with radius 0.5 gives 1; a height below twice the radius
            // gives 0, which is a sphere.
            float h = std::max(0.0f, std::fabs(d.height) * along - 2 * r);
            if (axis == 0) return new btCapsuleShapeX(r, h);
            if (axis == 2) return new btCapsuleShapeZ(r, h);
            return new btCapsuleShape(r, h);
        }
        case ShapeDesc::Kind::ConvexHull:
        case ShapeDesc::Kind::TriangleMesh: {
            if (!d.vertices || d.vertices->empty()) {
                Log::warning(std::string(typeLabel(c)) + " on '" + c.gameObject().name() +
                             "' has no vertices");
                return nullptr;
            }
            // Bullet's triangle mesh shape is for objects that don't move, so a mesh that is solid
            // on a body becomes the hull of its vertices: hollows are filled and the triangle list
            // is ignored.
            if (d.kind == ShapeDesc::Kind::ConvexHull || convexOnly) {
                auto* hull = new btConvexHullShape();
                // Passing false puts off the bounds, which recalcLocalAabb then works out once for
                // all points.
                for (Vec3 v : *d.vertices) hull->addPoint(toBt(scale(v, s)), false);
                hull->recalcLocalAabb();
                return hull;
            }
            const auto& verts = *d.vertices;
            auto* mesh = new btTriangleMesh();
            bool bad = false;
            if (d.triangles) {
                const auto& tri = *d.triangles;
                // Leftover indices that make no full triangle are dropped: 7 indices give two
                // triangles.
                for (size_t i = 0; i + 2 < tri.size(); i += 3) {
                    int a = tri[i], b = tri[i + 1], e = tri[i + 2];
                    int n = static_cast<int>(verts.size());
                    if (a < 0 || b < 0 || e < 0 || a >= n || b >= n || e >= n) {
                        bad = true;
                        continue;
                    }
                    mesh->addTriangle(toBt(scale(verts[a], s)), toBt(scale(verts[b], s)),
                                      toBt(scale(verts[e], s)), true);
                }
            }
            if (bad) {
                Log::warning("MeshCollider on '" + c.gameObject().name() +
                             "' skips triangles with indices outside its vertices");
            }
            // The state does not hold the mesh yet, so detach would not free it; it is deleted
            // here.
            if (mesh->getNumTriangles() == 0) {
                Log::warning("MeshCollider on '" + c.gameObject().name() + "' has no triangles");
                delete mesh;
                return nullptr;
            }
            // The shape reads the mesh in place and does not own it, so the state keeps it for
            // detach to delete.
            st.mesh = mesh;
            return new btBvhTriangleMeshShape(mesh, true);
        }
        case ShapeDesc::Kind::HeightField: {
            // Negative counts become 0 before the cast, as they would otherwise wrap to huge
            // sizes.
            size_t count = static_cast<size_t>(std::max(d.columns, 0)) *
                           static_cast<size_t>(std::max(d.rows, 0));
            // Two samples per side are the least that leave a spacing to divide by, and Bullet
            // reads columns x rows floats without knowing the array's length.
            if (d.columns < 2 || d.rows < 2 || !d.heights || d.heights->size() != count) {
                Log::error("TerrainCollider on '" + c.gameObject().name() +
                           "' needs at least 2 x 2 heights, as many as columns x rows");
                return nullptr;
            }
            // Bullet keeps a pointer to these floats, so the copy must stay unchanged in place for
            // as long as the shape lives.
            st.heights = *d.heights;
            auto [lo, hi] = std::minmax_element(st.heights.begin(), st.heights.end());
            float minH = *lo, maxH = *hi;
            auto* field = new btHeightfieldTerrainShape(d.columns, d.rows, st.heights.data(), minH,
                                                        maxH, 1, false);
            // Bullet's samples lie one unit apart, so the scaling carries the spacing: a size of
            // 100 over 5 columns gives 25.
            field->setLocalScaling(btVector3(d.size.x / float(d.columns - 1) * s.x, s.y,
                                             d.size.z / float(d.rows - 1) * s.z));
            field->buildAccelerator();
            // Bullet centres the field on the middle of its bounds, height included, while the
            // terrain starts at its corner. Size 100 by 60 with heights from 0 to 10 gives (50, 5,
            // 30).
            st.offset = {d.size.x * 0.5f, (minH + maxH) * 0.5f, d.size.z * 0.5f};
            return field;
        }
    }
    return nullptr;
}

// Compares against what attach recorded, so it means something only for a collider that has been
// attached.
bool PhysicsWorld::Impl::shapeChanged(const Collider& c) const {
    const Collider::State& s = *c.state();
    ShapeDesc d;
    c.shape(d);
    return c.isTrigger != s.trigger || !sameDesc(d, s.desc);
}

// --- objects -----------------------------------------------------------------------------

Rigidbody* PhysicsWorld::Impl::ownerOf(const Collider& c) const {
    ShapeDesc d;
    c.shape(d);
    if (d.kind == ShapeDesc::Kind::HeightField) return nullptr;  // terrain never moves
    for (const GameObject* o = &c.gameObject(); o; o = o->parent()) {
        for (size_t i = 0; i < o->componentCount(); ++i) {
            Rigidbody* b = asComponent<Rigidbody>(o->component(i));
            // A destroyed or unregistered body is passed over and the search goes on upwards, so
            // colliders of a removed body can join one further up.
            if (b && !b->isDestroyed() && b->state()->registered) return b;
        }
    }
    return nullptr;
}

// Carries no scale, since buildShape has already put it into the shape. The offset must have been
// set by buildShape first.
btTransform PhysicsWorld::Impl::ownTransform(const Collider& c) const {
    const Transform& t = c.transform();
    return toBt(t.transformPoint(c.state()->offset), t.rotation());
}

// Undoes attach and leaves the collider stale, so the next structure pass that visits it builds it
// again.
void PhysicsWorld::Impl::detach(Collider& c) {
    Collider::State& s = *c.state();
    if (s.object) {
        c.gameObject().unfollow();
        world->removeCollisionObject(s.object);
        delete s.object;
        s.object = nullptr;
    }
    // Asks for the trigger flag as built, since isTrigger may have changed since. A trigger has a
    // body too but never joined its compound.
    if (s.body && !s.trigger) {
        Rigidbody::State& bs = *s.body->state();
        if (bs.compound && s.shape) {
            bs.compound->removeChildShape(s.shape);
            if (bs.inWorld) world->updateSingleAabb(bs.rb);
        }
        std::erase(bs.solids, &c);
        // Only a flag: syncStructure rebuilds the body once, after all its colliders are dealt
        // with.
        bs.rebuild = true;
        structureDirty = true;
    }
    s.body = nullptr;
    // The shape goes before the mesh and heights it points into.
    delete s.shape;
    s.shape = nullptr;
    delete s.mesh;
    s.mesh = nullptr;
    s.heights.clear();
    s.stale = true;
}

// Expects a detached collider, as the pointers are overwritten without being freed. The
// description, trigger flag, scale and version stored here are what later changes are measured
// against.
void PhysicsWorld::Impl::attach(Collider& c, Rigidbody* owner) {
    Collider::State& s = *c.state();
    c.prepareShape();
    ShapeDesc d;
    c.shape(d);
    s.desc = d;
    s.trigger = c.isTrigger;
    s.stale = false;
    s.body = owner;
    const Transform& t = c.transform();
    s.scale = absv(t.lossyScale());
    s.version = t.version();
    bool solidOnBody = owner && !c.isTrigger;
    s.shape = buildShape(c, d, s.scale, solidOnBody);
    // Stale is already false, so an empty shape is not tried again each pass, only once its
    // description, trigger flag or owner changes.
    if (!s.shape) return;
    s.shape->setUserPointer(&c);
    if (solidOnBody) {
        owner->state()->solids.push_back(&c);
        owner->state()->rebuild = true;
        return;
    }
    auto* o = new btCollisionObject();
    o->setCollisionShape(s.shape);
    o->setUserIndex(kColliderObject);
    o->setUserPointer(&c);
    o->setWorldTransform(ownTransform(c));
    int g = 0, m = 0;
    if (c.isTrigger) {
        // Without contact response Bullet still records the contacts, which findTriggerEnters
        // reads, but pushes nothing.
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                             btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // Always active, so that a trigger switched on around a sleeping body still meets it.
        o->forceActivationState(DISABLE_DEACTIVATION);
        g = owner ? group::kBodyTrigger : group::kStaticTrigger;
        m = owner ? mask::kBodyTrigger : mask::kStaticTrigger;
    } else {
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        g = group::kStatic;
        m = mask::kStatic;
    }
    world->addCollisionObject(o, g, m);
    // Static solids sleep, so sleeping bodies resting on them cost nothing.
    if (!c.isTrigger) o->forceActivationState(ISLAND_SLEEPING);
    s.object = o;
    c.gameObject().follow();  // its own object goes where code moves it
}

void PhysicsWorld::Impl::moveOwnObject(Collider& c) {
    Collider::State& s = *c.state();
    s.version = c.transform().version();
    if (!s.object) return;
    s.object->setWorldTransform(ownTransform(c));
    // The world does not refresh all bounds itself, so without this the broadphase would keep the
    // old place.
    world->updateSingleAabb(s.object);
}

// --- lookups -----------------------------------------------------------------------------

Collider* PhysicsWorld::colliderOf(const btCollisionObject* o, int childIndex) {
    if (!o) return nullptr;
    if (o->getUserIndex() == kColliderObject) return static_cast<Collider*>(o->getUserPointer());
    // A body's user pointer is the Rigidbody, so the collider comes from the compound's child
    // shape instead.
    if (o->getUserIndex() == kBodyObject) {
        const btCollisionShape* shape = o->getCollisionShape();
        if (!shape || !shape->isCompound()) return nullptr;
        auto* compound = static_cast<const btCompoundShape*>(shape);
        if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
        return static_cast<Collider*>(compound->getChildShape(childIndex)->getUserPointer());
    }
    return nullptr;
}

}  // namespace mud
