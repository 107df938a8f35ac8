/*
 * Builds a small driving scene directly in a Bullet world and advances it one step at a time. The
 * constructor turns a Layout into a terrain, static boxes, dynamic boxes and a four-wheeled car,
 * all owned by one Impl. Bodies point at shapes and the terrain points at the heights, so those
 * have to live as long as the bodies do. Each step sets the wheels' controls before the world
 * runs, and the two readers report the chassis as the last step left it.
 */
#include "bench/yardsticks/bullet_reference_world.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <cmath>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace mud {

namespace {
btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
}  // namespace

struct BulletReferenceWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<float> heights;
    std::unique_ptr<btHeightfieldTerrainShape> terrain;
    std::unique_ptr<btBoxShape> staticBox, dynamicBox, chassisBox;
    std::unique_ptr<btCompoundShape> chassisShape;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::unique_ptr<btRigidBody> chassis;
    btRaycastVehicle::btVehicleTuning tuning;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;

    // Members are destroyed in reverse order, so the bodies go before the world. Each is taken out
    // here first, or the world would be left holding pointers to freed objects.
    ~Impl() {
        if (vehicle) world.removeAction(vehicle.get());
        if (chassis) world.removeRigidBody(chassis.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
        for (auto& s : statics) world.removeCollisionObject(s.get());
    }
};

BulletReferenceWorld::BulletReferenceWorld(const Layout& layout) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.world.setGravity(btVector3(0, -9.81f, 0));

    // The wheels' default raycaster only stands on bodies, so the ground is a static body here.
    auto addStatic = [&](btCollisionShape* shape, const btTransform& t) {
        auto body = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(0, nullptr, shape));
        // With no motion state the pose has to be set by hand, and before the body is added,
        // because adding it computes its bounds from the pose.
        body->setWorldTransform(t);
        m.world.addRigidBody(body.get());
        m.statics.push_back(std::move(body));
    };

    m.heights = layout.heights;
    auto [lo, hi] = std::minmax_element(m.heights.begin(), m.heights.end());
    // The shape reads the heights in place, which is why the layout's are copied into the Impl
    // first. They must not be empty, as the lowest and highest are dereferenced here.
    m.terrain = std::make_unique<btHeightfieldTerrainShape>(layout.columns, layout.rows,
                                                            m.heights.data(), *lo, *hi, 1, false);
    // Samples are one unit apart until scaled: 101 columns over a width of 200 have 100 gaps, so
    // each becomes 2 wide. Both counts must be at least 2.
    m.terrain->setLocalScaling(btVector3(layout.width / float(layout.columns - 1), 1,
                                         layout.depth / float(layout.rows - 1)));
    m.terrain->buildAccelerator();
    // Bullet centres a height field on its own origin, vertically too. Heights from 2 to 10
    // therefore need the body at y = 6 to appear at their true level.
    addStatic(m.terrain.get(),
              btTransform(btQuaternion::getIdentity(),
                          btVector3(layout.width / 2, (*lo + *hi) / 2, layout.depth / 2)));

    m.staticBox = std::make_unique<btBoxShape>(toBt(layout.staticSize * 0.5f));
    for (Vec3 p : layout.statics) {
        addStatic(m.staticBox.get(), btTransform(btQuaternion::getIdentity(), toBt(p)));
    }

    m.dynamicBox = std::make_unique<btBoxShape>(toBt(layout.dynamicSize * 0.5f));
    btVector3 inertia;
    m.dynamicBox->calculateLocalInertia(layout.dynamicMass, inertia);
    for (Vec3 p : layout.dynamics) {
        auto body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(
            layout.dynamicMass, nullptr, m.dynamicBox.get(), inertia));
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(p)));
        m.world.addRigidBody(body.get());
        m.bodies.push_back(std::move(body));
    }

    // A chassis box above its centre of mass, on four wheels.
    m.chassisBox = std::make_unique<btBoxShape>(btVector3(0.9f, 0.3f, 2));
    m.chassisShape = std::make_unique<btCompoundShape>();
    m.chassisShape->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.6f, 0)),
                                  m.chassisBox.get());
    m.chassisShape->calculateLocalInertia(layout.carMass, inertia);
    m.chassis = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(
        layout.carMass, nullptr, m.chassisShape.get(), inertia));
    // The box spans 0.3 to 0.9 above the body's origin. Lowering the origin by 0.3 puts the
    // underside of the box at the height of carStart.
    m.chassis->setWorldTransform(
        btTransform(btQuaternion::getIdentity(), toBt(layout.carStart - Vec3{0, 0.3f, 0})));
    // Engine force does not wake a sleeping body, so the chassis is never allowed to sleep.
    m.chassis->setActivationState(DISABLE_DEACTIVATION);
    m.world.addRigidBody(m.chassis.get());
    m.raycaster = std::make_unique<btDefaultVehicleRaycaster>(&m.world);
    m.vehicle = std::make_unique<btRaycastVehicle>(m.tuning, m.chassis.get(), m.raycaster.get());
    m.vehicle->setCoordinateSystem(0, 1, 2);
    m.world.addAction(m.vehicle.get());
    // Wheels 0 and 1 are the front pair and 2 and 3 the rear; step relies on this order to steer
    // and to drive.
    const float xs[] = {-0.8f, 0.8f, -0.8f, 0.8f}, zs[] = {1.3f, 1.3f, -1.3f, -1.3f};
    for (int i = 0; i < 4; ++i) {
        btWheelInfo& w = m.vehicle->addWheel(btVector3(xs[i], 0.7f, zs[i]), btVector3(0, -1, 0),
                                             btVector3(-1, 0, 0), 0.4f, 0.4f, m.tuning, i < 2);
        w.m_suspensionStiffness = 30;
        w.m_wheelsDampingRelaxation = 2.3f;
        w.m_wheelsDampingCompression = 4.4f;
        w.m_frictionSlip = 2.5f;
        w.m_rollInfluence = 0.1f;
        w.m_maxSuspensionForce = 60000;
    }
}

BulletReferenceWorld::~BulletReferenceWorld() = default;

void BulletReferenceWorld::step(float dt, float engineForce, float steerDegrees, float topSpeed) {
    btRaycastVehicle& v = *impl_->vehicle;
    // The magnitude is compared, so the limit holds in reverse too. The speed is the one the
    // vehicle computed during the previous step.
    if (topSpeed > 0 && std::abs(carSpeed()) >= topSpeed) engineForce = 0;
    for (int i = 0; i < 4; ++i) {
        // The rear pair shares the force: 3000 gives 1500 to each wheel.
        v.applyEngineForce(i >= 2 ? engineForce / 2 : 0, i);
        v.setSteeringValue(i < 2 ? steerDegrees * kDeg2Rad : 0, i);
        v.setBrake(0, i);
    }
    // With zero substeps Bullet advances once by exactly dt instead of dividing time into its own
    // fixed steps.
    impl_->world.stepSimulation(dt, 0);
}

float BulletReferenceWorld::carSpeed() const {
    return impl_->vehicle->getCurrentSpeedKmHour() / 3.6f;
}

Vec3 BulletReferenceWorld::carPosition() const {
    const btVector3& p = impl_->chassis->getWorldTransform().getOrigin();
    return {p.x(), p.y(), p.z()};
}

}  // namespace mud
