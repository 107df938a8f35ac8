#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/math/vec.h"

namespace mud {

enum class ForceMode {
    Force,           // continuous, mass-scaled: applied over the next physics step
    Impulse,         // instant, mass-scaled
    Acceleration,    // continuous, ignores mass
    VelocityChange,  // instant, ignores mass
};

// A body that the physics world moves. Its shape is made of the solid colliders on its object
// and on children without a body of their own. Field changes are picked up at the next
// physics step (or at once by the calls below). Angular values are in degrees.
class Rigidbody : public Component {
public:
    struct State;  // the physics world's record of this body

    Rigidbody();
    ~Rigidbody() override;
    static void describe(Schema<Rigidbody>& s);

    float mass = 1;
    // Damping per second: with no other force, speed falls to e^-drag of itself each second.
    float drag = 0;
    float angularDrag = 0.05f;  // the same for the turning speed
    bool useGravity = true;
    bool isKinematic = false;  // moved only by code; pushes dynamic bodies, is not pushed
    bool freezeRotation = false;
    // Local centre of mass; used when `automaticCenterOfMass` is false, otherwise the
    // volume-weighted centre of the solid colliders.
    bool automaticCenterOfMass = true;
    Vec3 centerOfMass;

    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;  // degrees per second, world axes
    void setAngularVelocity(Vec3 degreesPerSecond);
    // World position of the centre of mass.
    Vec3 worldCenterOfMass() const;
    Vec3 pointVelocity(Vec3 worldPoint) const;

    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
    void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    // A body whose centre of mass lies within `radius` of `centre` gets
    // force x (1 - d / radius) along the line from the centre to its centre of mass.
    void addExplosionForce(float force, Vec3 centre, float radius,
                           ForceMode mode = ForceMode::Force);

    bool isSleeping() const;
    void wakeUp();

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    State* state() const { return state_.get(); }

private:
    friend class PhysicsWorld;
    std::unique_ptr<State> state_;
};

}  // namespace mud
