/*
 * Component side of a rigid body: it holds the settings and passes nearly every call on to
 * PhysicsWorld, which works on the State record owned here. Enabling adds the body to the world;
 * disabling, destroying or destructing it removes it. Only addExplosionForce does arithmetic of
 * its own, then goes through addForce.
 */
#include "engine/physics/rigidbody.h"

#include "engine/physics/physics_world.h"

namespace mud {

Rigidbody::Rigidbody() : state_(std::make_unique<State>()) {}

// Can follow onDisable and onDestroy, which also call remove(), so remove() has to accept a body
// that is already out of the world.
Rigidbody::~Rigidbody() {
    PhysicsWorld::get().remove(*this);
}

void Rigidbody::describe(Schema<Rigidbody>& s) {
    s.field("mass", &Rigidbody::mass);
    s.field("drag", &Rigidbody::drag);
    s.field("angularDrag", &Rigidbody::angularDrag);
    s.field("useGravity", &Rigidbody::useGravity);
    s.field("isKinematic", &Rigidbody::isKinematic);
    s.field("freezeRotation", &Rigidbody::freezeRotation);
    s.field("automaticCenterOfMass", &Rigidbody::automaticCenterOfMass);
    s.field("centerOfMass", &Rigidbody::centerOfMass);
    s.method("wakeUp", &Rigidbody::wakeUp);
}

void Rigidbody::onEnable() {
    PhysicsWorld::get().add(*this);
}
void Rigidbody::onDisable() {
    PhysicsWorld::get().remove(*this);
}
void Rigidbody::onDestroy() {
    PhysicsWorld::get().remove(*this);
}

Vec3 Rigidbody::velocity() const {
    return PhysicsWorld::get().velocity(*this);
}
void Rigidbody::setVelocity(Vec3 v) {
    PhysicsWorld::get().setVelocity(*this, v);
}
Vec3 Rigidbody::angularVelocity() const {
    return PhysicsWorld::get().angularVelocity(*this);
}
void Rigidbody::setAngularVelocity(Vec3 w) {
    PhysicsWorld::get().setAngularVelocity(*this, w);
}
Vec3 Rigidbody::worldCenterOfMass() const {
    return PhysicsWorld::get().worldCenterOfMass(*this);
}
Vec3 Rigidbody::pointVelocity(Vec3 p) const {
    return PhysicsWorld::get().pointVelocity(*this, p);
}

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
    PhysicsWorld::get().addForce(*this, force, mode);
}

void Rigidbody::addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
    PhysicsWorld::get().addForceAtPosition(*this, force, worldPoint, mode);
}

void Rigidbody::addTorque(Vec3 torque, ForceMode mode) {
    PhysicsWorld::get().addTorque(*this, torque, mode);
}

// The force falls off linearly: 100 with radius 10 at distance 2.5 gives 75, and at the radius
// itself it reaches 0. The negated test also turns away a NaN radius.
void Rigidbody::addExplosionForce(float force, Vec3 centre, float radius, ForceMode mode) {
    if (!(radius > 0)) return;
    // The body may have been made dynamic this frame: its centre of mass comes from the build.
    PhysicsWorld::get().refresh(*this);
    Vec3 toBody = worldCenterOfMass() - centre;
    float d = toBody.length();
    if (d > radius) return;
    // At almost no distance there is no usable direction, and dividing would blow up, so the push
    // goes straight up.
    Vec3 dir = d > 1e-5f ? toBody / d : Vec3::up();
    addForce(dir * (force * (1.0f - d / radius)), mode);
}

bool Rigidbody::isSleeping() const {
    return PhysicsWorld::get().isSleeping(*this);
}
void Rigidbody::wakeUp() {
    PhysicsWorld::get().wakeUp(*this);
}

}  // namespace mud
