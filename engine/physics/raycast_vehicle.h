#pragma once

#include <memory>

#include "engine/math/vec.h"
#include "engine/physics/surface.h"

namespace mud {

class Rigidbody;

// A four-or-more-wheel raycast vehicle on a rigid body: each wheel is a suspension ray with
// friction. Positions are local to the body's object. Lives in the physics world while the
// body does; owned by a vehicle component.
class RaycastVehicle {
public:
    struct Tuning {
        float suspensionStiffness = 30;
        float suspensionDamping = 4.4f;  // relaxation
        float suspensionCompression = 2.3f;
        float maxSuspensionTravel = 0.3f;  // world units
        float maxSuspensionForce = 60000;
        float frictionSlip = 2.5f;  // tyre grip on dry tarmac
        float offroadGrip = 1;      // share of it kept on loose ground (mud, grass, gravel, water)
        float rollInfluence = 0.1f;
    };
    struct WheelPose {
        Vec3 position;      // world
        float spinDegrees;  // about the axle
        float steerDegrees;
        bool inContact;
    };

    explicit RaycastVehicle(Rigidbody& body);
    ~RaycastVehicle();
    RaycastVehicle(const RaycastVehicle&) = delete;
    RaycastVehicle& operator=(const RaycastVehicle&) = delete;

    int addWheel(Vec3 localConnection, float restLength, float radius, bool front,
                 const Tuning& tuning);
    int wheelCount() const;
    // Forces in world units (mass x distance / s^2) over each fixed step.
    void setEngineForce(int wheel, float force);  // positive drives forward (+z)
    void setBrake(int wheel, float force);
    void setSteering(int wheel, float degrees);  // positive turns right
    void setTuning(int wheel, const Tuning& tuning);
    WheelPose wheelPose(int wheel) const;
    // What a wheel stood on in the last step, and how it slid: skid 0 when the tyre held, up
    // to 1 when it gave way; sideSpeed is the contact's speed along the axle.
    struct WheelContact {
        bool inContact = false;
        Surface surface = Surface::Tarmac;
        Vec3 point;
        float skid = 0;
        float sideSpeed = 0;
    };
    WheelContact wheelContact(int wheel) const;
    // Signed speed along the body's forward axis, world units per second.
    float forwardSpeed() const;
    bool isValid() const;  // false once its body has left the world for good

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace mud
