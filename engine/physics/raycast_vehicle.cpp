/*
 * Turns one ray per wheel into suspension, tyre and rolling forces on a chassis, on top of
 * Bullet's raycast vehicle. The constructor registers an action with the dynamics world; in a step
 * that action runs Bullet's update, which casts the wheel rays and then works out friction from
 * the grip of the ground they found, and rolling resistance follows. Ray hits and grips sit in
 * vectors indexed by wheel, so the code relies on rays being cast in wheel order. When the body
 * leaves the world the valid flag drops, and from then on the setters do nothing and the getters
 * return defaults.
 */
#include "engine/physics/raycast_vehicle.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/surface.h"

namespace mud {

namespace {

// Wheel rays see solid colliders other than the chassis. Static colliders are plain collision
// objects, not bodies; the vehicle's friction wants a body, so they stand in as the fixed body.
// Each ray's collider and point are kept, in the order the vehicle casts them (wheel by wheel),
// so that the wheel can read the surface it stands on.
class WheelRaycaster : public btVehicleRaycaster {
public:
    struct Hit {
        const btCollisionObject* object = nullptr;
        int part = -1;
        btVector3 point{0, 0, 0};
    };

    WheelRaycaster(btDynamicsWorld& world, const btRigidBody& chassis)
        : world_(world), chassis_(chassis) {}

    // Returning null tells Bullet that the wheel is in the air; any other pointer means ground was
    // hit and the result has been filled in.
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        struct Callback : btCollisionWorld::ClosestRayResultCallback {
            Callback(const btVector3& a, const btVector3& b, const btRigidBody& c)
                : ClosestRayResultCallback(a, b), chassis(c) {
                // Uses Bullet's GJK convex cast for convex shapes in place of its default
                // sub-simplex cast.
                m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            }
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                // The ray starts at the wheel's mounting point, which may lie inside the chassis,
                // so the chassis must not stop it. Objects without contact response, such as
                // triggers, cannot carry a wheel.
                if (o == &chassis || !o->hasContactResponse()) return false;
                return ClosestRayResultCallback::needsCollision(proxy);
            }
            // Bullet reports a hit only when it is nearer than the last one, so the part left at
            // the end belongs to the closest hit. For a compound shape the triangle index holds
            // the child's index; a plain convex shape brings no shape info and gives -1.
            btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool world) override {
                part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
                return ClosestRayResultCallback::addSingleResult(r, world);
            }
            const btRigidBody& chassis;
            int part = -1;
        } cb(from, to, chassis_);
        world_.rayTest(from, to, cb);
        // A slot is taken on a miss too. Otherwise, with wheel 0 in the air, wheel 1's hit would
        // land in slot 0 and be read as wheel 0's.
        Hit& hit = nextHit();
        if (!cb.hasHit()) {
            // Clears the hit of an earlier step, whose object may no longer exist.
            hit = Hit{};
            return nullptr;
        }
        hit = Hit{cb.m_collisionObject, cb.part, cb.m_hitPointWorld};
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        // Bullet multiplies this by the ray length, rest length plus radius, to place the contact.
        // With 0.5 + 0.3 and a fraction of 0.75 the ground is 0.6 away, which leaves a suspension
        // length of 0.3.
        result.m_distFraction = cb.m_closestHitFraction;
        if (auto* body =
                btRigidBody::upcast(const_cast<btCollisionObject*>(cb.m_collisionObject))) {
            return body;
        }
        return &btTypedConstraint::getFixedBody();
    }

    // Must run before the casts of a step. Without it a four-wheel vehicle would write its second
    // step into slots 4 to 7, and hit() would go on returning the first step's ground.
    void restart() { next_ = 0; }
    const Hit& hit(int wheel) const {
        static const Hit none;
        return wheel >= 0 && wheel < static_cast<int>(hits_.size()) ? hits_[wheel] : none;
    }

private:
    // The reference holds only until the next call, which may grow the vector. Slots are reused
    // from step to step.
    Hit& nextHit() {
        if (next_ >= hits_.size()) hits_.resize(next_ + 1);
        return hits_[next_++];
    }

    btDynamicsWorld& world_;
    const btRigidBody& chassis_;
    std::vector<Hit> hits_;
    size_t next_ = 0;
};

// The part picks the collider within a compound body, and the point lets a terrain look up its own
// cell. A hit without a collider counts as tarmac.
Surface surfaceOf(const WheelRaycaster::Hit& hit) {
    const Collider* c = PhysicsWorld::colliderOf(hit.object, hit.part);
    return c ? c->surfaceAt(fromBt(hit.point)) : Surface::Tarmac;
}

// Bullet's vehicle with the grip of each wheel taken from the ground its ray found in this
// step, just before the friction is worked out.
class SurfaceVehicle : public btRaycastVehicle {
public:
    struct WheelGrip {
        float friction = 2.5f;  // on dry tarmac
        float offroad = 1;      // share of it kept on loose ground
        // The last ground touched; it keeps its value while the wheel is in the air.
        Surface surface = Surface::Tarmac;
    };

    // Bullet stores the raycaster's pointer without owning it, so the raycaster must outlive the
    // vehicle.
    SurfaceVehicle(const btVehicleTuning& tuning, btRigidBody* chassis, WheelRaycaster& rays)
        : btRaycastVehicle(tuning, chassis, &rays), rays_(rays) {}

    void updateVehicle(btScalar step) override {
        rays_.restart();
        btRaycastVehicle::updateVehicle(step);
    }

    // Bullet calls this after the rays and the suspension, so the contacts are those of the
    // current step. Friction 2.5 with an offroad share of 0.8 on dry mud (grip 0.55, loose) gives
    // 2.5 x 0.55 x 0.8 = 1.1.
    void updateFriction(btScalar step) override {
        for (int i = 0; i < getNumWheels(); ++i) {
            btWheelInfo& w = getWheelInfo(i);
            if (static_cast<size_t>(i) >= grips.size()) grips.resize(i + 1);
            WheelGrip& g = grips[i];
            if (w.m_raycastInfo.m_isInContact) g.surface = surfaceOf(rays_.hit(i));
            // Looked up afresh each step, so a change between wet and dry takes effect on the next
            // one.
            SurfaceProperties p = Surfaces::properties(g.surface);
            w.m_frictionSlip = g.friction * p.grip * (p.loose ? g.offroad : 1.0f);
        }
        btRaycastVehicle::updateFriction(step);
    }

    // Soft ground holds the wheels back in proportion to their load, driven or not (Bullet's
    // own rolling friction stands aside while the engine pulls).
    void applyRollingResistance(btScalar step) {
        btRigidBody& rb = *getRigidBody();
        // Column 2 of the basis is the body's z axis in world space, the forward axis set in the
        // constructor.
        const btVector3 forward = rb.getWorldTransform().getBasis().getColumn(2);
        const btScalar v = rb.getLinearVelocity().dot(forward);
        btScalar impulse = 0;
        for (int i = 0; i < getNumWheels(); ++i) {
            const btWheelInfo& w = getWheelInfo(i);
            if (!w.m_raycastInfo.m_isInContact || static_cast<size_t>(i) >= grips.size()) continue;
            // Share of load x load x time gives an impulse: on dry mud 0.06 x 3000 x 1/60 = 3 for
            // one wheel.
            impulse += Surfaces::properties(grips[i].surface).rollingResistance *
                       w.m_wheelsSuspensionForce * step;
        }
        // The impulse that would just stop the forward motion. A larger one would push the body
        // backwards: at 0.005 units per second and mass 1200 the limit is 6, so a sum of 12 is cut
        // to 6. The inverse mass must not be zero, which updateAction checks first.
        const btScalar most = std::fabs(v) / rb.getInvMass();
        impulse = std::min(impulse, most);
        // Acts against the motion and through the centre of mass, so it does not pitch the
        // chassis. At rest the limit is 0 and nothing is applied.
        if (impulse > 0) rb.applyCentralImpulse(forward * (v > 0 ? -impulse : impulse));
    }

    std::vector<WheelGrip> grips;

private:
    WheelRaycaster& rays_;
};

}  // namespace

// This object is itself the action in Bullet's world, which keeps a raw pointer to it, so it must
// be removed from there before it is destroyed.
struct RaycastVehicle::Impl : btActionInterface {
    struct Wheel {
        // The mounting point as given, without scale or centre of mass applied, so that it can be
        // converted again when either changes.
        Vec3 local;
    };

    Rigidbody* body = nullptr;
    // True while the action is registered with the world; the other methods check it before they
    // touch the vehicle.
    bool valid = false;
    // Declared before the vehicle that points to it, so that it is destroyed after it.
    std::unique_ptr<WheelRaycaster> raycaster;
    std::unique_ptr<SurfaceVehicle> vehicle;
    // Left at Bullet's defaults; setTuning overwrites the values wheel by wheel.
    btRaycastVehicle::btVehicleTuning tuning;
    std::vector<Wheel> wheels;

    // Bullet's vehicle divides by the chassis mass: a kinematic chassis (no inverse mass)
    // would fill the world with NaNs, so it is simply not driven.
    void updateAction(btCollisionWorld* world, btScalar dt) override {
        if (!valid || vehicle->getRigidBody()->getInvMass() == 0) return;
        vehicle->updateAction(world, dt);
        // Comes after Bullet's update because it reads the contacts and suspension forces which
        // that update has just worked out.
        vehicle->applyRollingResistance(dt);
    }
    void debugDraw(btIDebugDraw*) override {}

    // Bullet's body frame has its origin at the centre of mass. A point (0.8, 0, 1.2) at scale 2
    // with the centre at (0, 0.5, 0) becomes (1.6, -0.5, 2.4).
    btVector3 connection(const Wheel& w) const {
        return toBt(scale(w.local, body->transform().lossyScale()) - body->state()->com);
    }
};

// Takes the action out of the world but keeps the vehicle object alive. With valid cleared, a
// second call does nothing and the destructor neither removes the action again nor touches the
// body.
void vehicleBodyGone(RaycastVehicle::Impl& v) {
    if (!v.valid) return;
    PhysicsWorld::get().bullet().removeAction(&v);
    v.valid = false;
}

// A rebuild can move the centre of mass or change the scale, and the mounting points are relative
// to both. Bullet's wheels and the stored ones share their indices.
void vehicleBodyRebuilt(RaycastVehicle::Impl& v) {
    if (!v.valid) return;
    for (int i = 0; i < v.vehicle->getNumWheels(); ++i) {
        v.vehicle->getWheelInfo(i).m_chassisConnectionPointCS = v.connection(v.wheels[i]);
    }
}

// Null when the constructor found no registered body.
Rigidbody* vehicleBody(const RaycastVehicle::Impl& v) {
    return v.body;
}

btRaycastVehicle* bulletVehicle(RaycastVehicle::Impl& v) {
    return v.valid ? v.vehicle.get() : nullptr;
}

std::unique_ptr<btVehicleRaycaster> newWheelRaycaster(btDynamicsWorld& world,
                                                      const btRigidBody& chassis) {
    return std::make_unique<WheelRaycaster>(world, chassis);
}

// If the body has no registered Bullet body, construction stops early and leaves an inert vehicle:
// isValid() is false and addWheel returns -1.
RaycastVehicle::RaycastVehicle(Rigidbody& body) : impl_(std::make_unique<Impl>()) {
    PhysicsWorld& world = PhysicsWorld::get();
    world.refresh(body);
    Rigidbody::State& s = *body.state();
    if (!s.registered || !s.rb) return;
    impl_->body = &body;
    impl_->raycaster = std::make_unique<WheelRaycaster>(world.bullet(), *s.rb);
    impl_->vehicle = std::make_unique<SurfaceVehicle>(impl_->tuning, s.rb, *impl_->raycaster);
    // Right is x, up is y and forward is z; the forward speed code reads column 2 to match.
    impl_->vehicle->setCoordinateSystem(0, 1, 2);
    s.neverSleep = true;
    // Bullet does not move a sleeping body, so a parked car would not answer the engine.
    if (!body.isKinematic) s.rb->forceActivationState(DISABLE_DEACTIVATION);
    world.bullet().addAction(impl_.get());
    world.attach(*impl_);
    // Set last, once the action is in the world, because the destructor takes it as the sign that
    // there is something to remove.
    impl_->valid = true;
}

RaycastVehicle::~RaycastVehicle() {
    PhysicsWorld& world = PhysicsWorld::get();
    if (impl_->valid) {
        world.bullet().removeAction(impl_.get());
        if (impl_->body) impl_->body->state()->neverSleep = false;
    }
    world.detach(*impl_);
}

// Wheels are appended to Bullet's list and to the stored one together, so the returned index fits
// both. Gives -1 on a vehicle that is not valid.
int RaycastVehicle::addWheel(Vec3 localConnection, float restLength, float radius, bool front,
                             const Tuning& tuning) {
    if (!impl_->valid) return -1;
    impl_->wheels.push_back({localConnection});
    // The reference points into Bullet's wheel array and may dangle once another wheel is added.
    btWheelInfo& w =
        impl_->vehicle->addWheel(impl_->connection(impl_->wheels.back()), btVector3(0, -1, 0),
                                 btVector3(-1, 0, 0), restLength, radius, impl_->tuning, front);
    // Bullet leaves a new wheel's ray results unset until its first step; a pose read before
    // that (placing the wheel meshes at start) would use whatever the stack held.
    btWheelInfo::RaycastInfo& ray = w.m_raycastInfo;
    ray.m_contactNormalWS = ray.m_contactPointWS = ray.m_hardPointWS = btVector3(0, 0, 0);
    ray.m_wheelDirectionWS = btVector3(0, -1, 0);
    ray.m_wheelAxleWS = btVector3(-1, 0, 0);
    ray.m_suspensionLength = restLength;
    ray.m_isInContact = false;
    ray.m_groundObject = nullptr;
    w.m_worldTransform.setIdentity();
    w.m_clippedInvContactDotSuspension = 1;
    w.m_suspensionRelativeVelocity = 0;
    w.m_wheelsSuspensionForce = 0;
    // 1 means full grip, which wheelContact reports as a skid of 0.
    w.m_skidInfo = 1;
    int index = impl_->vehicle->getNumWheels() - 1;
    // Has to follow Bullet's addWheel, since setTuning rejects an index at or beyond the wheel
    // count.
    setTuning(index, tuning);
    return index;
}

int RaycastVehicle::wheelCount() const {
    return impl_->valid ? impl_->vehicle->getNumWheels() : 0;
}

void RaycastVehicle::setTuning(int wheel, const Tuning& t) {
    if (!impl_->valid || wheel < 0 || wheel >= wheelCount()) return;
    btWheelInfo& w = impl_->vehicle->getWheelInfo(wheel);
    w.m_suspensionStiffness = t.suspensionStiffness;
    w.m_wheelsDampingRelaxation = t.suspensionDamping;
    w.m_wheelsDampingCompression = t.suspensionCompression;
    // Bullet takes the travel in centimetres: 0.3 becomes 30.
    w.m_maxSuspensionTravelCm = t.maxSuspensionTravel * 100;
    w.m_maxSuspensionForce = t.maxSuspensionForce;
    w.m_frictionSlip = t.frictionSlip;
    w.m_rollInfluence = t.rollInfluence;
    auto& grips = impl_->vehicle->grips;
    if (static_cast<size_t>(wheel) >= grips.size()) grips.resize(wheel + 1);
    // The lasting copy of the grip. updateFriction overwrites Bullet's m_frictionSlip from it in
    // each step.
    grips[wheel].friction = t.frictionSlip;
    grips[wheel].offroad = t.offroadGrip;
}

void RaycastVehicle::setEngineForce(int wheel, float force) {
    if (!impl_->valid || wheel < 0 || wheel >= wheelCount()) return;
    // Bullet keeps the force, so it goes on pulling in later steps until it is set again.
    impl_->vehicle->applyEngineForce(force, wheel);
}

void RaycastVehicle::setBrake(int wheel, float force) {
    if (!impl_->valid || wheel < 0 || wheel >= wheelCount()) return;
    // Bullet's brake is the largest rolling impulse per step.
    impl_->vehicle->setBrake(std::max(force, 0.0f) * Time::fixedDeltaTime(), wheel);
}

void RaycastVehicle::setSteering(int wheel, float degrees) {
    if (!impl_->valid || wheel < 0 || wheel >= wheelCount()) return;
    impl_->vehicle->setSteeringValue(degrees * kDeg2Rad, wheel);
}

RaycastVehicle::WheelPose RaycastVehicle::wheelPose(int wheel) const {
    WheelPose pose{};
    if (!impl_->valid || wheel < 0 || wheel >= wheelCount()) return pose;
    btWheelInfo& w = impl_->vehicle->getWheelInfo(wheel);
    // Placing the wheel clears its contact flag until the next step's ray; keep it.
    bool contact = w.m_raycastInfo.m_isInContact;
    // False places the wheel by the body's physics transform instead of the motion state's
    // interpolated one.
    impl_->vehicle->updateWheelTransform(wheel, false);
    w.m_raycastInfo.m_isInContact = contact;
    pose.position = fromBt(w.m_worldTransform.getOrigin());
    pose.spinDegrees = w.m_rotation * kRad2Deg;
    pose.steerDegrees = w.m_steering * kRad2Deg;
    pose.inContact = w.m_raycastInfo.m_isInContact;
    return pose;
}

RaycastVehicle::WheelContact RaycastVehicle::wheelContact(int wheel) const {
    WheelContact c;
    if (!impl_->valid || wheel < 0 || wheel >= wheelCount()) return c;
    const btWheelInfo& w = impl_->vehicle->getWheelInfo(wheel);
    const auto& grips = impl_->vehicle->grips;
    c.inContact = w.m_raycastInfo.m_isInContact;
    // Filled in even in the air, where it is the last ground touched; the fields after the contact
    // check keep their defaults there.
    if (static_cast<size_t>(wheel) < grips.size()) c.surface = grips[wheel].surface;
    if (!c.inContact) return c;
    c.point = fromBt(w.m_raycastInfo.m_contactPointWS);
    // Bullet's value is 1 while the tyre holds and falls as it slides, so 0.3 becomes a skid of
    // 0.7.
    c.skid = clampf(1 - w.m_skidInfo, 0, 1);
    const btRigidBody& rb = *impl_->vehicle->getRigidBody();
    const btVector3 rel = w.m_raycastInfo.m_contactPointWS - rb.getCenterOfMassPosition();
    // The velocity at the contact point includes the body's turning, so a spinning car shows side
    // speed even when its centre stands still.
    const btVector3 v = rb.getVelocityInLocalPoint(rel);
    const btVector3 axle = w.m_raycastInfo.m_wheelAxleWS;
    c.sideSpeed = std::fabs(v.dot(axle));
    return c;
}

// Negative in reverse. Only motion along the body's own z axis counts, so a pure sideways slide
// gives 0.
float RaycastVehicle::forwardSpeed() const {
    if (!impl_->valid) return 0;
    const btRigidBody& rb = *impl_->vehicle->getRigidBody();
    btVector3 forward = rb.getWorldTransform().getBasis().getColumn(2);
    return rb.getLinearVelocity().dot(forward);
}

bool RaycastVehicle::isValid() const {
    return impl_->valid;
}

}  // namespace mud
