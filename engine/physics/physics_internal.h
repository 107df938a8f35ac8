#pragma once

// Internal to engine/physics: the physics world's Bullet side, shared by the files it is cut
// into and by the raycast vehicle. Included by .cpp files only, never by another header.
//
//   Conversions      engine and Bullet vectors, rotations and frames
//   Tags and groups  what a collision object stands for; which groups meet in the broad phase
//   Vehicle hooks    what the world asks of a raycast vehicle (defined with the vehicle)
//   The world        PhysicsWorld::Impl, its members grouped by the file that defines them

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/physics_world.h"

namespace mud {

// --- conversions -------------------------------------------------------------------------

inline btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 fromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat fromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform toBt(Vec3 p, Quat q) {
    return btTransform(toBt(q), toBt(p));
}

inline Vec3 absv(Vec3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
inline float maxComponent(Vec3 v) {
    return std::max(v.x, std::max(v.y, v.z));
}
inline float minComponent(Vec3 v) {
    return std::min(v.x, std::min(v.y, v.z));
}

// --- tags and groups ---------------------------------------------------------------------

// What the user pointer of a collision object points at.
enum ObjectTag : int { kUntagged = 0, kColliderObject = 1, kBodyObject = 2 };

// Broad-phase groups. Static solids never meet static solids or static triggers, and
// kinematic bodies do not meet static solids: those pairs can neither push nor report.
namespace group {
constexpr int kDynamic = 1;
constexpr int kStatic = 2;
constexpr int kKinematic = 4;
constexpr int kStaticTrigger = 64;
constexpr int kBodyTrigger = 128;
}  // namespace group
namespace mask {
constexpr int kDynamic = -1;
constexpr int kStatic = group::kDynamic | group::kBodyTrigger;
constexpr int kKinematic = group::kDynamic | group::kStaticTrigger | group::kBodyTrigger;
constexpr int kStaticTrigger = group::kDynamic | group::kKinematic | group::kBodyTrigger;
constexpr int kBodyTrigger = group::kDynamic | group::kKinematic | group::kStatic |
                             group::kStaticTrigger | group::kBodyTrigger;
}  // namespace mask

// Calls `call` on every live component of `o`; a component made dead by an earlier call is
// skipped.
template <class F>
void forLiveComponents(GameObject& o, F&& call) {
    std::vector<Ref<Component>> targets;
    targets.reserve(o.componentCount());
    for (size_t i = 0; i < o.componentCount(); ++i) {
        Component* c = o.component(i);
        if (c->isActiveAndEnabled()) targets.emplace_back(c);
    }
    for (auto& t : targets) {
        if (Component* c = t.get(); c && c->isActiveAndEnabled()) call(*c);
    }
}

// --- vehicle hooks -----------------------------------------------------------------------

// Its chassis body left the world: the vehicle stops acting on it.
void vehicleBodyGone(RaycastVehicle::Impl& v);
// Its chassis body was rebuilt (a new centre of mass): the wheels are placed again.
void vehicleBodyRebuilt(RaycastVehicle::Impl& v);
Rigidbody* vehicleBody(const RaycastVehicle::Impl& v);
// For the Bullet yardsticks, which copy the world: null while the vehicle is not driven.
btRaycastVehicle* bulletVehicle(RaycastVehicle::Impl& v);
std::unique_ptr<btVehicleRaycaster> newWheelRaycaster(btDynamicsWorld& world,
                                                      const btRigidBody& chassis);

// --- the world ---------------------------------------------------------------------------

struct PhysicsWorld::Impl {
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
    std::vector<Joint*> joints;
    std::vector<RaycastVehicle::Impl*> vehicles;
    std::vector<std::pair<uint64_t, uint64_t>> overlaps;  // trigger pairs by collider id, sorted
    Vec3 gravity{0, -9.81f, 0};
    long steps = 0;
    bool structureDirty = false;
    bool jointsPending = false;
    bool used = false;          // stepped since made
    unsigned shapesSeen = ~0u;  // shapeWrites() when shapes were last compared

    Impl() { makeWorld(); }

    // physics_world.cpp
    void makeWorld();
    void freshIfEmpty();

    // physics_shapes.cpp
    Rigidbody* ownerOf(const Collider& c) const;
    btTransform ownTransform(const Collider& c) const;
    btCollisionShape* buildShape(Collider& c, const ShapeDesc& d, Vec3 s, bool convexOnly);
    void detach(Collider& c);
    void attach(Collider& c, Rigidbody* owner);
    void moveOwnObject(Collider& c);
    bool shapeChanged(const Collider& c) const;

    // physics_bodies.cpp
    btVector3 inertiaFor(const Rigidbody& b) const;
    void applySettings(Rigidbody& b);
    void addToWorld(Rigidbody& b);
    void removeFromWorld(Rigidbody& b);
    btTransform bodyTransform(const Rigidbody& b) const;
    void rebuildBody(Rigidbody& b);
    void refreshSettings(Rigidbody& b);
    void teleportIfMoved(Rigidbody& b);

    // physics_joints.cpp
    void dropConstraint(Joint& j);
    void dropJointsOf(Rigidbody& b);
    bool buildJoint(Joint& j);
    struct BreakEvent {
        Ref<Joint> joint;
        float force;
    };
    std::vector<BreakEvent> findBrokenJoints(float dt);

    // physics_sync.cpp
    void syncStructure();
    void followMoves();
    void prepare();
    void writeBack();

    // physics_triggers.cpp
    struct TriggerEvent {
        Ref<Collider> a, b;
    };
    std::vector<TriggerEvent> findTriggerEnters();
    static void sendTriggerEnter(Collider& self, Collider& other);
    void purgeOverlaps(uint64_t id);
};

}  // namespace mud
