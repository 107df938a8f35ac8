/*
 * Static front of the physics world: each query or setting is passed on to the single
 * PhysicsWorld, which holds the state, so the calls here keep nothing of their own.
 * registerPhysicsTypes() makes the component types known by name and hooks that world into the
 * engine's update.
 */
#include "engine/physics/physics.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/particle_system.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/physics/terrain_collider.h"

namespace mud {

bool Physics::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                      bool includeTriggers) {
    // The short form builds a filter that ignores no object and differs from the default only in
    // the trigger flag.
    QueryFilter f;
    f.includeTriggers = includeTriggers;
    return PhysicsWorld::get().raycast(origin, direction, maxDistance, hit, f);
}

bool Physics::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                      const QueryFilter& filter) {
    return PhysicsWorld::get().raycast(origin, direction, maxDistance, hit, filter);
}

std::vector<RaycastHit> Physics::raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                            const QueryFilter& filter) {
    return PhysicsWorld::get().raycastAll(origin, direction, maxDistance, filter);
}

bool Physics::sphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit,
                         float maxDistance, const QueryFilter& filter) {
    return PhysicsWorld::get().sphereCast(origin, radius, direction, hit, maxDistance, filter);
}

std::vector<Collider*> Physics::overlapSphere(Vec3 centre, float radius,
                                              const QueryFilter& filter) {
    return PhysicsWorld::get().overlapSphere(centre, radius, filter);
}

Vec3 Physics::gravity() {
    return PhysicsWorld::get().gravity();
}
void Physics::setGravity(Vec3 g) {
    // Goes through the world and not a stored value, because bodies carry their own copy of
    // gravity that has to be renewed as well.
    PhysicsWorld::get().setGravity(g);
}
void Physics::syncTransforms() {
    PhysicsWorld::get().syncTransforms();
}
long Physics::stepCount() {
    return PhysicsWorld::get().stepCount();
}

void registerPhysicsTypes() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a second call, even one made during registration, adds
    // nothing twice.
    done = true;
    Registry& r = Registry::get();
    r.add<Rigidbody>("Rigidbody");
    r.add<BoxCollider>("BoxCollider");
    r.add<SphereCollider>("SphereCollider");
    r.add<CapsuleCollider>("CapsuleCollider");
    r.add<MeshCollider>("MeshCollider");
    r.add<TerrainCollider>("TerrainCollider");
    r.add<HingeJoint>("HingeJoint");
    r.add<FixedJoint>("FixedJoint");
    r.add<ParticleSystem>("ParticleSystem");
    // The engine's world is given a bare pointer; this is sound because PhysicsWorld::get()
    // returns an object that is never destroyed.
    World::get().addSystem(&PhysicsWorld::get());
}

}  // namespace mud
