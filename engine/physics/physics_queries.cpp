// Queries of the physics world (see physics_world.cpp for the whole map):
//
//   filters     triggers and an ignored object's colliders left out
//   callbacks   Bullet's result callbacks, collecting colliders
//   queries     raycast, raycastAll, sphereCast, overlapSphere

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics/physics_internal.h"

namespace mud {

namespace {

// Keeps the end point finite for an infinite maxDistance; infinity times a zero direction
// component would be NaN, and hit distances are a fraction of this length.
constexpr float kMaxQueryDistance = 1e6f;

// --- filters -----------------------------------------------------------------------------

bool isUnder(const GameObject& o, const GameObject& root) {
    // The walk starts at the object itself, so the root counts as being under itself.
    for (const GameObject* p = &o; p; p = p->parent()) {
        if (p == &root) return true;
    }
    return false;
}

// The final check on a single collider. The callbacks run it after objectPasses because one body
// can mix triggers with solids, or have colliders whose own objects are ignored.
bool passes(const Collider* c, const QueryFilter& f) {
    if (!c) return false;
    if (c->state()->trigger && !f.includeTriggers) return false;
    if (f.ignore && isUnder(c->gameObject(), *f.ignore)) return false;
    return true;
}

// Broad test for a whole collision object: a body's object under the ignored one takes all
// its colliders with it.
bool objectPasses(const btCollisionObject* o, const QueryFilter& f) {
    switch (o->getUserIndex()) {
        case kColliderObject:
            return passes(static_cast<const Collider*>(o->getUserPointer()), f);
        case kBodyObject: {
            // Triggers are not looked at here: a body's object stands for many colliders, so that
            // choice waits until the hit one is known.
            if (!f.ignore) return true;
            auto* b = static_cast<const Rigidbody*>(o->getUserPointer());
            return !isUnder(b->gameObject(), *f.ignore);
        }
        default:
            return false;
    }
}

// --- callbacks ---------------------------------------------------------------------------

// Bullet's default ray against convex shapes misses a few short rays that start just in front
// of a face (one particle step in twenty, measured); the GJK cast does not.
constexpr unsigned kPreciseRays = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;

// For a convex child of a compound, Bullet reports the child's index in m_triangleIndex. -1 stands
// for a hit without shape details.
int childIndexOf(const btCollisionWorld::LocalShapeInfo* info) {
    return info ? info->m_triangleIndex : -1;
}

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
    ClosestRay(const btVector3& from, const btVector3& to, const QueryFilter& f)
        : ClosestRayResultCallback(from, to), filter(f) {
        m_flags |= kPreciseRays;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // Asked in the broad phase, so rejected objects never reach the costlier shape test.
        return ClosestRayResultCallback::needsCollision(proxy) &&
               objectPasses(static_cast<btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        Collider* c =
            PhysicsWorld::colliderOf(r.m_collisionObject, childIndexOf(r.m_localShapeInfo));
        // Returning the unchanged fraction leaves the ray at its full remaining length, so things
        // behind a rejected collider are still found. With a skipped trigger at 0.3 and a wall at
        // 0.6, the wall is the hit.
        if (!passes(c, filter)) return m_closestHitFraction;
        // Bullet only reports hits within the closest fraction so far, so the last accepted
        // collider is the nearest and belongs to the point and normal the base class stores.
        collider = c;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
    const QueryFilter& filter;
    Collider* collider = nullptr;
};

struct AllRays : btCollisionWorld::RayResultCallback {
    AllRays(const btVector3& from, const btVector3& to, const QueryFilter& f)
        : from(from), to(to), filter(f) {
        m_flags |= kPreciseRays;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return RayResultCallback::needsCollision(proxy) &&
               objectPasses(static_cast<btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        Collider* c =
            PhysicsWorld::colliderOf(r.m_collisionObject, childIndexOf(r.m_localShapeInfo));
        if (!passes(c, filter)) return m_closestHitFraction;
        // Bullet may give the normal in the object's own axes; it is turned into world axes here.
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        hits.push_back({c, r.m_hitFraction, fromBt(n.normalized())});
        m_collisionObject = r.m_collisionObject;
        return m_closestHitFraction;  // keep going
    }
    // The fraction runs from 0 at the origin to 1 at the ray's end. Hits are not merged by
    // collider, so one that Bullet reports twice is listed twice.
    struct Hit {
        Collider* c;
        float fraction;
        Vec3 normal;
    };
    btVector3 from, to;
    const QueryFilter& filter;
    std::vector<Hit> hits;
};

struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
    ClosestSweep(const btVector3& from, const btVector3& to, const QueryFilter& f,
                 const std::vector<Collider*>& skip)
        : ClosestConvexResultCallback(from, to), filter(f), skip(skip) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ClosestConvexResultCallback::needsCollision(proxy) &&
               objectPasses(static_cast<btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        Collider* c =
            PhysicsWorld::colliderOf(r.m_hitCollisionObject, childIndexOf(r.m_localShapeInfo));
        // A collider the sphere starts inside would be met at fraction 0 and hide everything
        // further on. Skipping it without shortening the sweep lets the next one be found.
        if (!passes(c, filter) || std::find(skip.begin(), skip.end(), c) != skip.end()) {
            return m_closestHitFraction;
        }
        collider = c;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
    const QueryFilter& filter;
    // Held by reference, like the filter, so both must outlive the sweep.
    const std::vector<Collider*>& skip;
    Collider* collider = nullptr;
};

struct Overlaps : btCollisionWorld::ContactResultCallback {
    explicit Overlaps(const QueryFilter& f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ContactResultCallback::needsCollision(proxy) &&
               objectPasses(static_cast<btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // Bullet also reports pairs that are merely close, with a positive distance. Exact
        // touching, at 0, counts as overlap.
        if (cp.getDistance() > 0) return 0;
        // The query sphere is one side; the other is what it found.
        bool queryIsFirst = w0->getCollisionObject()->getUserIndex() == kUntagged;
        Collider* c = queryIsFirst ? PhysicsWorld::colliderOf(w1->getCollisionObject(), i1)
                                   : PhysicsWorld::colliderOf(w0->getCollisionObject(), i0);
        // One collider can yield several contact points, or several children and triangles, but is
        // listed once.
        if (passes(c, filter) && std::find(found.begin(), found.end(), c) == found.end()) {
            found.push_back(c);
        }
        return 0;
    }
    const QueryFilter& filter;
    std::vector<Collider*> found;
};

RaycastHit makeHit(Collider* c, Vec3 point, Vec3 normal, float distance) {
    RaycastHit h;
    h.collider = c;
    h.rigidbody = c ? c->state()->body : nullptr;
    h.point = point;
    h.normal = normal;
    h.distance = distance;
    return h;
}

}  // namespace

// --- queries -----------------------------------------------------------------------------

bool PhysicsWorld::raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit& hit,
                           const QueryFilter& filter) {
    Vec3 d = dir.normalized();
    // Written as a negation so that a NaN distance is refused as well. On every failure the
    // caller's hit is left unchanged.
    if (d.sqrLength() == 0 || !(maxDistance > 0)) return false;
    float len = std::min(maxDistance, kMaxQueryDistance);
    // Must run before the ray test, so that colliders added or removed since the last step are
    // accounted for.
    impl_->syncStructure();
    btVector3 from = toBt(origin), to = toBt(origin + d * len);
    ClosestRay cb(from, to, filter);
    impl_->world->rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.collider) return false;
    // The direction has unit length, so the fraction times len is the distance: 0.25 of a 40-unit
    // ray is 10.
    hit = makeHit(cb.collider, fromBt(cb.m_hitPointWorld), fromBt(cb.m_hitNormalWorld.normalized()),
                  cb.m_closestHitFraction * len);
    return true;
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec3 origin, Vec3 dir, float maxDistance,
                                                 const QueryFilter& filter) {
    std::vector<RaycastHit> out;
    Vec3 d = dir.normalized();
    if (d.sqrLength() == 0 || !(maxDistance > 0)) return out;
    float len = std::min(maxDistance, kMaxQueryDistance);
    impl_->syncStructure();
    btVector3 from = toBt(origin), to = toBt(origin + d * len);
    AllRays cb(from, to, filter);
    impl_->world->rayTest(from, to, cb);
    // AllRays collects in the order Bullet walks the world, not by distance. The stable sort keeps
    // that order for equal fractions.
    std::stable_sort(cb.hits.begin(), cb.hits.end(),
                     [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    for (auto& h : cb.hits)
        out.push_back(makeHit(h.c, origin + d * (h.fraction * len), h.normal, h.fraction * len));
    return out;
}

bool PhysicsWorld::sphereCast(Vec3 origin, float radius, Vec3 dir, RaycastHit& hit,
                              float maxDistance, const QueryFilter& filter) {
    Vec3 d = dir.normalized();
    if (d.sqrLength() == 0 || !(maxDistance > 0) || !(radius > 0)) return false;
    float len = std::min(maxDistance, kMaxQueryDistance);
    // Uses the same filter as the sweep, and also brings the world's structure up to date, so no
    // separate syncStructure call is needed here.
    std::vector<Collider*> atStart = overlapSphere(origin, radius, filter);
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), toBt(origin));
    btTransform to(btQuaternion::getIdentity(), toBt(origin + d * len));
    ClosestSweep cb(from.getOrigin(), to.getOrigin(), filter, atStart);
    impl_->world->convexSweepTest(&sphere, from, to, cb);
    if (!cb.hasHit() || !cb.collider) return false;
    // The distance is the travel of the sphere's centre, not the distance to the point. Radius 0.5
    // swept 20 units towards a wall 10 away hits at fraction 0.475: distance 9.5, with the point
    // on the wall at 10.
    hit = makeHit(cb.collider, fromBt(cb.m_hitPointWorld), fromBt(cb.m_hitNormalWorld.normalized()),
                  cb.m_closestHitFraction * len);
    return true;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(Vec3 centre, float radius,
                                                   const QueryFilter& filter) {
    if (!(radius > 0)) return {};
    impl_->syncStructure();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    // Overlaps tells the probe from world objects by this tag. It has to be set explicitly,
    // because a new Bullet object's user index is -1, not 0.
    probe.setUserIndex(kUntagged);
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
    Overlaps cb(filter);
    // The probe is never added to the world; it and its shape only need to live through this call.
    impl_->world->contactTest(&probe, cb);
    // Contacts arrive in an order that depends on the broad phase, so sorting by id makes the
    // result repeatable.
    std::sort(cb.found.begin(), cb.found.end(),
              [](const Collider* a, const Collider* b) { return a->id() < b->id(); });
    // found is a member of the callback, which a plain return would copy; the move hands over its
    // storage.
    return std::move(cb.found);
}

}  // namespace mud
