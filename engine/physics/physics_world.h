#pragma once

// Internal to engine/physics (and the Bullet yardsticks in bench/): the one physics world and
// its records of components. Game code uses the component headers and physics.h.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/raycast_vehicle.h"
#include "engine/physics/rigidbody.h"

class btCollisionShape;
class btCollisionObject;
class btCompoundShape;
class btRigidBody;
class btTriangleMesh;
class btTypedConstraint;
struct btJointFeedback;
class btDiscreteDynamicsWorld;

namespace mud {

struct Collider::State {
    bool registered = false;
    Rigidbody* body = nullptr;            // attached body while part of its compound or trigger
    btCollisionShape* shape = nullptr;    // null when the shape is empty (a mesh with no faces)
    btCollisionObject* object = nullptr;  // own object: static solid or trigger
    btTriangleMesh* mesh = nullptr;
    std::vector<float> heights;  // the height field reads these in place
    ShapeDesc desc;              // as built
    bool trigger = false;        // as built
    Vec3 scale{1, 1, 1};         // as built
    Vec3 offset;                 // own object: its origin in the collider object's frame
    unsigned version = ~0u;
    bool stale = true;  // needs (re)building
};

struct Rigidbody::State {
    bool registered = false;
    btRigidBody* rb = nullptr;
    btCompoundShape* compound = nullptr;
    std::vector<Collider*> solids;
    Vec3 com;  // centre of mass in the object's frame (unscaled, unrotated offsets)
    unsigned version = ~0u;
    bool inWorld = false;
    bool rebuild = true;
    bool neverSleep = false;
    // Settings as applied.
    float mass = -1;
    float drag = -1;
    float angularDrag = -1;
    bool useGravity = true;
    bool kinematic = false;
    bool freezeRotation = false;
    bool automaticCenterOfMass = true;
    Vec3 centerOfMass;
};

struct Joint::State {
    bool registered = false;
    btTypedConstraint* constraint = nullptr;
    btJointFeedback* feedback = nullptr;
    Rigidbody* a = nullptr;
    Rigidbody* b = nullptr;
    float force = 0;
    bool broken = false;
    bool lostBody = false;  // its connected body went away: a loose end, not a pin to the world
    bool loggedWait = false;
};

class PhysicsWorld : public EngineSystem {
public:
    static PhysicsWorld& get();

    void fixedStep(float dt) override;

    void add(Collider& c);
    void remove(Collider& c);
    void add(Rigidbody& b);
    void remove(Rigidbody& b);
    void add(Joint& j);
    void remove(Joint& j);

    // Builds pending colliders, bodies and joints and applies the body's changed fields now.
    void refresh(Rigidbody& b);
    void syncStructure();
    void syncTransforms();

    // Rigidbody state, in engine units.
    Vec3 velocity(const Rigidbody& b) const;
    void setVelocity(Rigidbody& b, Vec3 v);
    Vec3 angularVelocity(const Rigidbody& b) const;
    void setAngularVelocity(Rigidbody& b, Vec3 degreesPerSecond);
    Vec3 worldCenterOfMass(const Rigidbody& b) const;
    Vec3 pointVelocity(const Rigidbody& b, Vec3 p) const;
    void addForce(Rigidbody& b, Vec3 force, ForceMode mode);
    void addForceAtPosition(Rigidbody& b, Vec3 force, Vec3 point, ForceMode mode);
    void addTorque(Rigidbody& b, Vec3 torque, ForceMode mode);
    bool isSleeping(const Rigidbody& b) const;
    void wakeUp(Rigidbody& b);

    bool raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit& hit,
                 const QueryFilter& filter);
    std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 dir, float maxDistance,
                                       const QueryFilter& filter);
    bool sphereCast(Vec3 origin, float radius, Vec3 dir, RaycastHit& hit, float maxDistance,
                    const QueryFilter& filter);
    std::vector<Collider*> overlapSphere(Vec3 centre, float radius, const QueryFilter& filter);

    Vec3 gravity() const;
    void setGravity(Vec3 g);
    long stepCount() const;

    // For the raycast vehicle.
    btDiscreteDynamicsWorld& bullet();
    void attach(RaycastVehicle::Impl& v);
    void detach(RaycastVehicle::Impl& v);
    const std::vector<RaycastVehicle::Impl*>& vehicles() const;
    // Resolves the collider behind a collision object and a compound child index.
    static Collider* colliderOf(const btCollisionObject* o, int childIndex);

    struct Impl;

private:
    PhysicsWorld();
    std::unique_ptr<Impl> impl_;
};

}  // namespace mud
