/*
 * Duplicates the running physics world into a second Bullet world and lets it be driven in
 * parallel. The constructor copies objects first, then joints, then vehicles, since the later two
 * find their bodies through the map that the first pass fills. From then on, currentControls and
 * takeMoves read our world, while move and step apply what was read to the copy. Objects are
 * matched by address and moves by an index into the followed list, so moves only make sense for
 * the copy that produced them.
 */
#include "bench/yardsticks/bullet_world_copy.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>

#include "engine/physics/physics_internal.h"

namespace mud {

namespace {

// As our vehicle action does: a chassis with no inverse mass is not driven.
struct VehicleAction : btActionInterface {
    // The vehicle keeps a plain pointer to the raycaster, so it is declared second and destroyed
    // first.
    std::unique_ptr<btVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    void updateAction(btCollisionWorld* world, btScalar dt) override {
        if (vehicle->getRigidBody()->getInvMass() == 0) return;
        vehicle->updateAction(world, dt);
    }
    void debugDraw(btIDebugDraw*) override {}
};

struct TriangleCopier : btInternalTriangleIndexCallback {
    btTriangleMesh* mesh = nullptr;
    void internalProcessTriangleIndex(btVector3* t, int, int) override {
        // The last argument merges equal corners, so neighbouring triangles share vertices in the
        // new mesh.
        mesh->addTriangle(t[0], t[1], t[2], true);
    }
};

}  // namespace

struct BulletWorldCopy::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    // A deque leaves its earlier elements in place as it grows, so fields already built keep valid
    // pointers.
    std::deque<std::vector<float>> heights;  // height fields read these in place
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btTypedConstraint>> constraints;
    std::vector<std::unique_ptr<btJointFeedback>> feedback;
    std::vector<std::unique_ptr<VehicleAction>> vehicles;
    // Keyed by the source shape, so a shape that several objects share is copied once and shared
    // in the copy too.
    std::map<const btCollisionShape*, btCollisionShape*> shapeCopies;
    std::map<const btCollisionObject*, btRigidBody*> bodyCopies;
    // The objects code moves: colliders without a body and kinematic bodies, with the pose
    // each was last seen at in our world.
    struct Followed {
        btCollisionObject* copy;
        bool kinematic;
        btTransform seen;
    };
    std::vector<Followed> followed;
    // Gives the position in followed, which is also the number a Move carries. The key is compared
    // as an address and never dereferenced.
    std::unordered_map<const btCollisionObject*, int> followedIndex;
    Counts counts;

    // Everything leaves the world before the containers free it. Constraints go before objects
    // because removing one still touches its two bodies. The last loop handles rigid bodies as
    // well, since the dynamics world recognises them when asked to remove a collision object.
    ~Impl() {
        for (auto& v : vehicles) world.removeAction(v.get());
        for (auto& c : constraints) world.removeConstraint(c.get());
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }

    // Takes ownership of a freshly allocated shape and hands the same pointer back, so a shape can
    // be created and stored in one expression.
    btCollisionShape* keep(btCollisionShape* s) {
        shapes.emplace_back(s);
        return s;
    }

    // Null for a kind of shape our colliders never build.
    btCollisionShape* copyShape(const btCollisionShape* from) {
        if (!from) return nullptr;
        if (auto it = shapeCopies.find(from); it != shapeCopies.end()) return it->second;
        btCollisionShape* to = nullptr;
        switch (from->getShapeType()) {
            case BOX_SHAPE_PROXYTYPE: {
                // Unscaled and with the margin, as a box is made; scale and margin follow.
                auto* box = static_cast<const btBoxShape*>(from);
                // A box 2 in half extent at scale 4 is built as 0.5, and the scaling applied after
                // the switch brings it back to 2.
                to =
                    keep(new btBoxShape(box->getHalfExtentsWithMargin() / from->getLocalScaling()));
                break;
            }
            // The radius Bullet reports includes the scale, so it is divided out first: 3 at scale
            // 2 is built as 1.5.
            case SPHERE_SHAPE_PROXYTYPE:
                to = keep(new btSphereShape(static_cast<const btSphereShape*>(from)->getRadius() /
                                            from->getLocalScaling().x()));
                break;
            case CAPSULE_SHAPE_PROXYTYPE: {
                auto* c = static_cast<const btCapsuleShape*>(from);
                // The height Bullet wants is the distance between the centres of the two caps. A
                // half height of 0.6 with radius 0.3 gives 1.2, for a capsule 1.8 long overall.
                const btScalar r = c->getRadius(), h = 2 * c->getHalfHeight();
                if (c->getUpAxis() == 0) to = keep(new btCapsuleShapeX(r, h));
                if (c->getUpAxis() == 1) to = keep(new btCapsuleShape(r, h));
                if (c->getUpAxis() == 2) to = keep(new btCapsuleShapeZ(r, h));
                break;
            }
            case CONVEX_HULL_SHAPE_PROXYTYPE: {
                auto* hull = static_cast<const btConvexHullShape*>(from);
                auto* copy = new btConvexHullShape();
                for (int i = 0; i < hull->getNumPoints(); ++i) {
                    // Passing false puts off the bounds, which are then computed once after the
                    // last point instead of for every point.
                    copy->addPoint(hull->getUnscaledPoints()[i], false);
                }
                copy->recalcLocalAabb();
                to = keep(copy);
                break;
            }
            case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
                auto* bvh = static_cast<const btBvhTriangleMeshShape*>(from);
                meshes.push_back(std::make_unique<btTriangleMesh>());
                TriangleCopier copier;
                copier.mesh = meshes.back().get();
                const btScalar big = BT_LARGE_FLOAT;
                bvh->getMeshInterface()->InternalProcessAllTriangles(
                    &copier, btVector3(-big, -big, -big), btVector3(big, big, big));
                // This constructor builds its tree from the triangles present at that moment, so
                // the mesh has to be filled first.
                to = keep(new btBvhTriangleMeshShape(copier.mesh, true));
                break;
            }
            case TERRAIN_SHAPE_PROXYTYPE: {
                // Bullet keeps no copy of the heights; the collider's record has them.
                auto* c = static_cast<const Collider*>(from->getUserPointer());
                // Without a record or heights nothing is built, copyShape returns null and the
                // object counts as skipped.
                if (!c || c->state()->heights.empty()) break;
                const Collider::State& s = *c->state();
                heights.push_back(s.heights);
                auto [lo, hi] = std::minmax_element(heights.back().begin(), heights.back().end());
                auto* field = new btHeightfieldTerrainShape(
                    s.desc.columns, s.desc.rows, heights.back().data(), *lo, *hi, 1, false);
                // Terrain gets its scale here, which is why the common scaling below passes it by.
                field->setLocalScaling(from->getLocalScaling());
                field->buildAccelerator();
                to = keep(field);
                break;
            }
            case COMPOUND_SHAPE_PROXYTYPE: {
                auto* compound = static_cast<const btCompoundShape*>(from);
                auto* copy = new btCompoundShape(true, compound->getNumChildShapes());
                keep(copy);
                for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                    // A child that cannot be copied is left out and the rest are kept. The
                    // compound itself is still returned, even if no child remains.
                    if (btCollisionShape* child = copyShape(compound->getChildShape(i))) {
                        copy->addChildShape(compound->getChildTransform(i), child);
                    }
                }
                to = copy;
                break;
            }
            default:
                break;
        }
        if (!to) return nullptr;
        // Scaling a compound also scales its children and their offsets, and those were copied
        // already scaled. At scale 2, an offset stored as 2 would become 4.
        if (from->getShapeType() != TERRAIN_SHAPE_PROXYTYPE &&
            from->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) {
            to->setLocalScaling(from->getLocalScaling());
        }
        to->setMargin(from->getMargin());
        // Reached only on success, so a shape that could not be copied is not remembered and is
        // tried again for the next object using it.
        shapeCopies[from] = to;
        return to;
    }

    // Carries over what plain objects and bodies have in common. It runs before the object is
    // added, because the collision flags decide whether Bullet treats it as static, kinematic or
    // moving, and the pose decides its first bounds.
    static void copyCommon(const btCollisionObject& from, btCollisionObject& to) {
        to.setWorldTransform(from.getWorldTransform());
        to.setInterpolationWorldTransform(from.getInterpolationWorldTransform());
        to.setCollisionFlags(from.getCollisionFlags());
        to.setFriction(from.getFriction());
        to.setRestitution(from.getRestitution());
        to.setRollingFriction(from.getRollingFriction());
        to.setSpinningFriction(from.getSpinningFriction());
        to.setCcdMotionThreshold(from.getCcdMotionThreshold());
        to.setCcdSweptSphereRadius(from.getCcdSweptSphereRadius());
        to.setContactProcessingThreshold(from.getContactProcessingThreshold());
        to.setDeactivationTime(from.getDeactivationTime());
    }

    void copyObject(const btCollisionObject& from) {
        // Ghost objects, soft bodies and other special kinds stop here and are only counted.
        if (from.getInternalType() != btCollisionObject::CO_COLLISION_OBJECT &&
            from.getInternalType() != btCollisionObject::CO_RIGID_BODY) {
            ++counts.skipped;
            return;
        }
        btCollisionShape* shape = copyShape(from.getCollisionShape());
        if (!shape) {
            ++counts.skipped;
            return;
        }
        const btBroadphaseProxy* proxy = from.getBroadphaseHandle();
        // An object without a broadphase entry has no filter to read, so it gets Bullet's
        // defaults: group 1, colliding with every group.
        const int group = proxy ? proxy->m_collisionFilterGroup : 1;
        const int mask = proxy ? proxy->m_collisionFilterMask : -1;
        if (const btRigidBody* body = btRigidBody::upcast(&from)) {
            // Bullet stores the inverse: 0.001 becomes a mass of 1000. An inverse of 0 means
            // immovable and stays 0, which also avoids dividing by it.
            const btScalar mass = body->getInvMass() > 0 ? 1 / body->getInvMass() : 0;
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape,
                                                          body->getLocalInertia());
            auto copy = std::make_unique<btRigidBody>(info);
            copyCommon(from, *copy);
            copy->setLinearVelocity(body->getLinearVelocity());
            copy->setAngularVelocity(body->getAngularVelocity());
            copy->setDamping(body->getLinearDamping(), body->getAngularDamping());
            copy->setLinearFactor(body->getLinearFactor());
            copy->setAngularFactor(body->getAngularFactor());
            copy->setSleepingThresholds(body->getLinearSleepingThreshold(),
                                        body->getAngularSleepingThreshold());
            // The flags come before the body is added, since one of them tells the world not to
            // apply its own gravity.
            copy->setFlags(body->getFlags());
            world.addRigidBody(copy.get(), group, mask);
            // Adding a moving body overwrites its gravity with the world's, so the body's own
            // value is restored afterwards.
            copy->setGravity(body->getGravity());
            // Adding can also change the activation state. The forced setter is used because the
            // ordinary one refuses to leave the states that disable sleeping or simulation.
            copy->forceActivationState(body->getActivationState());
            bodyCopies[&from] = copy.get();
            // Dynamic bodies are not followed: the copy simulates those itself and would be pulled
            // off its own course.
            if (copy->isKinematicObject()) follow(from, *copy, true);
            objects.push_back(std::move(copy));
            ++counts.bodies;
        } else {
            auto copy = std::make_unique<btCollisionObject>();
            copy->setCollisionShape(shape);
            copyCommon(from, *copy);
            world.addCollisionObject(copy.get(), group, mask);
            copy->forceActivationState(from.getActivationState());
            follow(from, *copy, false);
            objects.push_back(std::move(copy));
            ++counts.staticObjects;
        }
    }

    void follow(const btCollisionObject& ours, btCollisionObject& copy, bool kinematic) {
        // The index is taken before the push, so the first followed object is number 0. The pose
        // recorded with it makes the first takeMoves report only what changed after the copy was
        // made.
        followedIndex[&ours] = static_cast<int>(followed.size());
        followed.push_back({&copy, kinematic, ours.getWorldTransform()});
    }

    // Finds the copy of one of our bodies. A joint that ties a single body to the world has
    // Bullet's shared fixed body at its other end, which is not in the map, so the copy uses that
    // fixed body as well.
    btRigidBody& bodyFor(const btRigidBody& ours) {
        auto it = bodyCopies.find(&ours);
        return it != bodyCopies.end() ? *it->second : btTypedConstraint::getFixedBody();
    }

    void copyConstraint(btTypedConstraint& from) {
        btRigidBody& a = bodyFor(from.getRigidBodyA());
        btRigidBody& b = bodyFor(from.getRigidBodyB());
        std::unique_ptr<btTypedConstraint> to;
        if (from.getConstraintType() == HINGE_CONSTRAINT_TYPE) {
            auto& hinge = static_cast<btHingeConstraint&>(from);
            auto copy = std::make_unique<btHingeConstraint>(a, b, hinge.getFrameOffsetA(),
                                                            hinge.getFrameOffsetB());
            if (hinge.hasLimit()) copy->setLimit(hinge.getLowerLimit(), hinge.getUpperLimit());
            to = std::move(copy);
        } else if (from.getConstraintType() == D6_SPRING_2_CONSTRAINT_TYPE) {
            auto& fixed = static_cast<btGeneric6DofSpring2Constraint&>(from);
            to = std::make_unique<btFixedConstraint>(a, b, fixed.getFrameOffsetA(),
                                                     fixed.getFrameOffsetB());
        } else {
            ++counts.skipped;
            return;
        }
        to->setBreakingImpulseThreshold(from.getBreakingImpulseThreshold());
        to->setEnabled(from.isEnabled());
        if (from.needsFeedback()) {
            // A constraint only points at its feedback record. Each record is allocated
            // separately, so its address holds while the list grows.
            feedback.push_back(std::make_unique<btJointFeedback>());
            to->setJointFeedback(feedback.back().get());
            to->enableFeedback(true);
        }
        // Bullet does not store the choice on the joint; it shows in whether body A still accepts
        // collisions with body B. The flag passed to addConstraint means the opposite, hence the
        // negation.
        const bool linkedCollide =
            from.getRigidBodyA().checkCollideWithOverride(&from.getRigidBodyB());
        world.addConstraint(to.get(), !linkedCollide);
        constraints.push_back(std::move(to));
        ++counts.joints;
    }

    void copyVehicle(btRaycastVehicle& from) {
        auto it = bodyCopies.find(from.getRigidBody());
        // A vehicle whose chassis has no copy is left out, and no count changes.
        if (it == bodyCopies.end()) return;
        btRigidBody& chassis = *it->second;
        auto action = std::make_unique<VehicleAction>();
        action->raycaster = newWheelRaycaster(world, chassis);
        btRaycastVehicle::btVehicleTuning tuning;
        action->vehicle =
            std::make_unique<btRaycastVehicle>(tuning, &chassis, action->raycaster.get());
        btRaycastVehicle& v = *action->vehicle;
        v.setCoordinateSystem(from.getRightAxis(), from.getUpAxis(), from.getForwardAxis());
        for (int i = 0; i < from.getNumWheels(); ++i) {
            const btWheelInfo& w = from.getWheelInfo(i);
            // Adding the wheel creates its slot and the assignment after it replaces the contents,
            // so the default tuning passed here does not survive.
            v.addWheel(w.m_chassisConnectionPointCS, w.m_wheelDirectionCS, w.m_wheelAxleCS,
                       w.m_suspensionRestLength1, w.m_wheelsRadius, tuning, w.m_bIsFrontWheel);
            v.getWheelInfo(i) = w;  // tuning, spin and contact state as ours has them
            // The copied contact still points at an object in our world. It is cleared so that the
            // copy never reaches over there, and the next ray cast fills it in again.
            v.getWheelInfo(i).m_raycastInfo.m_groundObject = nullptr;
        }
        world.addAction(action.get());
        vehicles.push_back(std::move(action));
        ++counts.vehicles;
    }
};

BulletWorldCopy::BulletWorldCopy() : impl_(std::make_unique<Impl>()) {
    PhysicsWorld& ours = PhysicsWorld::get();
    ours.syncTransforms();  // what the next step would pick up first
    btDiscreteDynamicsWorld& from = ours.bullet();
    Impl& m = *impl_;
    m.world.setGravity(from.getGravity());
    m.world.setForceUpdateAllAabbs(from.getForceUpdateAllAabbs());
    m.world.getSolverInfo() = from.getSolverInfo();
    const btCollisionObjectArray& objects = from.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) m.copyObject(*objects[i]);
    for (int i = 0; i < from.getNumConstraints(); ++i) m.copyConstraint(*from.getConstraint(i));
    // Entries without a Bullet vehicle are passed over here just as in currentControls, so that
    // positions in the two lists agree.
    for (RaycastVehicle::Impl* v : ours.vehicles()) {
        if (btRaycastVehicle* bt = bulletVehicle(*v)) m.copyVehicle(*bt);
    }
}

BulletWorldCopy::~BulletWorldCopy() = default;

// Lists the settings in the order of our world's vehicles. Position is the only link to the copy,
// so they reach the right vehicles only if all of ours were copied and none has been added or
// removed since.
BulletWorldCopy::Controls BulletWorldCopy::currentControls() {
    Controls out;
    for (RaycastVehicle::Impl* v : PhysicsWorld::get().vehicles()) {
        btRaycastVehicle* bt = bulletVehicle(*v);
        if (!bt) continue;
        std::vector<Wheel>& wheels = out.emplace_back();
        for (int i = 0; i < bt->getNumWheels(); ++i) {
            const btWheelInfo& w = bt->getWheelInfo(i);
            wheels.push_back({w.m_engineForce, w.m_brake, w.m_steering});
        }
    }
    return out;
}

void BulletWorldCopy::step(float dt, const Controls& controls) {
    Impl& m = *impl_;
    // Surplus entries on either side are ignored. With controls for two vehicles and three in the
    // copy, the third runs on with the forces, brakes and steering it last had. Wheels are matched
    // in the same way.
    const size_t n = std::min(controls.size(), m.vehicles.size());
    for (size_t i = 0; i < n; ++i) {
        btRaycastVehicle& v = *m.vehicles[i]->vehicle;
        const int wheels = std::min(v.getNumWheels(), static_cast<int>(controls[i].size()));
        for (int k = 0; k < wheels; ++k) {
            v.applyEngineForce(controls[i][k].engineForce, k);
            v.setBrake(controls[i][k].brake, k);
            v.setSteeringValue(controls[i][k].steering, k);
        }
    }
    m.world.stepSimulation(dt, 0);
}

BulletWorldCopy::Moves BulletWorldCopy::takeMoves() {
    Impl& m = *impl_;
    Moves out;
    // Only objects still in our world are looked at: one that left it may be gone.
    const btCollisionObjectArray& objects = PhysicsWorld::get().bullet().getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        // Most objects in a world may be static or dynamic bodies, which were never entered here,
        // so they drop out at this lookup.
        auto it = m.followedIndex.find(objects[i]);
        if (it == m.followedIndex.end()) continue;
        Impl::Followed& f = m.followed[it->second];
        const btTransform& now = objects[i]->getWorldTransform();
        // The comparison is exact, so even the smallest change counts. Storing the new pose makes
        // each change appear once; several changes between two calls merge into the latest pose.
        if (now == f.seen) continue;
        f.seen = now;
        Move& move = out.emplace_back();
        move.object = it->second;
        now.getOpenGLMatrix(move.pose);
    }
    return out;
}

void BulletWorldCopy::move(const Moves& moves) {
    Impl& m = *impl_;
    for (const Move& move : moves) {
        // The index is used unchecked and must come from takeMoves on this same copy.
        Impl::Followed& f = m.followed[move.object];
        btTransform pose;
        pose.setFromOpenGLMatrix(move.pose);
        // Moves belong before the step they are meant for: during it Bullet derives an awake
        // kinematic body's velocity from how far its pose has shifted, which is what lets it push
        // other bodies.
        f.copy->setWorldTransform(pose);
        if (!f.kinematic) m.world.updateSingleAabb(f.copy);
    }
}

BulletWorldCopy::Counts BulletWorldCopy::counts() const {
    return impl_->counts;
}

Vec3 BulletWorldCopy::firstVehiclePosition() const {
    // With no vehicle copied the result is a default Vec3, which by value alone cannot be told
    // from a position.
    if (impl_->vehicles.empty()) return {};
    const btVector3& p =
        impl_->vehicles[0]->vehicle->getRigidBody()->getWorldTransform().getOrigin();
    return {p.x(), p.y(), p.z()};
}

}  // namespace mud
