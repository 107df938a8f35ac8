// What a Rigidbody asks of the physics world between steps (see physics_world.cpp for the
// whole map):
//
//   velocities   linear, angular, at a point, and the centre of mass
//   forces       forces, forces at a point and torques, in each ForceMode
//   sleep        asleep or awake

#include "engine/core/time.h"
#include "engine/physics/physics_internal.h"

namespace mud {

// --- velocities --------------------------------------------------------------------------

Vec3 PhysicsWorld::velocity(const Rigidbody& b) const {
    const Rigidbody::State& s = *b.state();
    return s.rb ? fromBt(s.rb->getLinearVelocity()) : Vec3{};
}

void PhysicsWorld::setVelocity(Rigidbody& b, Vec3 v) {
    refresh(b);
    Rigidbody::State& s = *b.state();
    // A kinematic body's velocity comes from its pose changes, so a set value is ignored.
    if (!s.rb || b.isKinematic) return;
    s.rb->setLinearVelocity(toBt(v));
    // Setting a velocity does not wake a sleeping Bullet body, and a sleeping one would not move.
    s.rb->activate(true);
}

Vec3 PhysicsWorld::angularVelocity(const Rigidbody& b) const {
    const Rigidbody::State& s = *b.state();
    // Degrees per second on the engine's side, radians in Bullet: pi comes back as 180.
    return s.rb ? fromBt(s.rb->getAngularVelocity()) * kRad2Deg : Vec3{};
}

void PhysicsWorld::setAngularVelocity(Rigidbody& b, Vec3 degreesPerSecond) {
    refresh(b);
    Rigidbody::State& s = *b.state();
    if (!s.rb || b.isKinematic) return;
    // Bullet's setter ignores the angular factor, so it is multiplied in here; with freezeRotation
    // it is zero and the body stays unturned.
    s.rb->setAngularVelocity(toBt(degreesPerSecond * kDeg2Rad) * s.rb->getAngularFactor());
    s.rb->activate(true);
}

Vec3 PhysicsWorld::worldCenterOfMass(const Rigidbody& b) const {
    const Rigidbody::State& s = *b.state();
    const Transform& t = b.transform();
    // Built from the Transform rather than Bullet's pose, so it follows an object that code has
    // moved but the world has not yet picked up.
    return t.position() + t.rotation() * s.com;
}

Vec3 PhysicsWorld::pointVelocity(const Rigidbody& b, Vec3 p) const {
    const Rigidbody::State& s = *b.state();
    if (!s.rb) return {};
    // Linear velocity plus spin crossed with the arm from the centre of mass: spin (0, 2, 0) rad/s
    // at arm (1, 0, 0) adds (0, 0, -2).
    return fromBt(s.rb->getVelocityInLocalPoint(toBt(p - worldCenterOfMass(b))));
}

// --- forces ------------------------------------------------------------------------------

void PhysicsWorld::addForce(Rigidbody& b, Vec3 f, ForceMode mode) {
    refresh(b);
    Rigidbody::State& s = *b.state();
    if (!s.rb || b.isKinematic) return;
    btRigidBody& rb = *s.rb;
    // Force and Acceleration accumulate until the step; the other two change the velocity at once.
    // For f = 10, mass 2 and a 0.02 s step the speed gained is 0.1 for Force, 0.2 for
    // Acceleration, 5 for Impulse and 10 for VelocityChange.
    switch (mode) {
        case ForceMode::Force:
            rb.applyCentralForce(toBt(f));
            break;
        case ForceMode::Acceleration:
            rb.applyCentralForce(toBt(f * b.mass));
            break;
        case ForceMode::Impulse:
            rb.applyCentralImpulse(toBt(f));
            break;
        case ForceMode::VelocityChange:
            rb.setLinearVelocity(rb.getLinearVelocity() + toBt(f) * rb.getLinearFactor());
            break;
    }
    rb.activate(true);
}

void PhysicsWorld::addForceAtPosition(Rigidbody& b, Vec3 f, Vec3 p, ForceMode mode) {
    refresh(b);
    Rigidbody::State& s = *b.state();
    if (!s.rb || b.isKinematic) return;
    btRigidBody& rb = *s.rb;
    // Bullet expects the arm from the centre of mass in world axes, not a world point.
    btVector3 rel = toBt(p) - rb.getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force:
            rb.applyForce(toBt(f), rel);
            break;
        case ForceMode::Acceleration:
            rb.applyForce(toBt(f * b.mass), rel);
            break;
        case ForceMode::Impulse:
            rb.applyImpulse(toBt(f), rel);
            break;
        case ForceMode::VelocityChange:
            // Scaling by mass makes the centre's velocity change by f: mass 2 and f = 3 give an
            // impulse of 6, which is 3 again after division. The spin gained still depends on the
            // inertia.
            rb.applyImpulse(toBt(f * b.mass), rel);
            break;
    }
    rb.activate(true);
}

void PhysicsWorld::addTorque(Rigidbody& b, Vec3 torque, ForceMode mode) {
    refresh(b);
    Rigidbody::State& s = *b.state();
    if (!s.rb || b.isKinematic) return;
    btRigidBody& rb = *s.rb;
    // Force and Impulse are divided by the inertia. The other two modes add straight to the spin,
    // in radians rather than the degrees setAngularVelocity takes.
    switch (mode) {
        case ForceMode::Force:
            rb.applyTorque(toBt(torque));
            break;
        case ForceMode::Impulse:
            rb.applyTorqueImpulse(toBt(torque));
            break;
        case ForceMode::Acceleration:
            // Applied at once for one fixed step instead of being accumulated: 5 rad/s² over 0.02
            // s adds 0.1 rad/s, already visible to angularVelocity.
            rb.setAngularVelocity(rb.getAngularVelocity() +
                                  toBt(torque) * rb.getAngularFactor() * Time::fixedDeltaTime());
            break;
        case ForceMode::VelocityChange:
            rb.setAngularVelocity(rb.getAngularVelocity() + toBt(torque) * rb.getAngularFactor());
            break;
    }
    rb.activate(true);
}

// --- sleep -------------------------------------------------------------------------------

bool PhysicsWorld::isSleeping(const Rigidbody& b) const {
    const Rigidbody::State& s = *b.state();
    // A body that only wants to sleep still reads as awake until Bullet has put its island to
    // sleep.
    return s.rb && s.rb->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::wakeUp(Rigidbody& b) {
    // The forced form also reaches kinematic bodies, which a plain activate would skip, and it
    // restarts the sleep timer.
    if (Rigidbody::State& s = *b.state(); s.rb) s.rb->activate(true);
}

}  // namespace mud
