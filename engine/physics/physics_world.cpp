/*
 * Mirrors the engine's colliders, bodies, joints and vehicles into one Bullet world and steps it.
 * add() mostly registers a component and raises flags; syncStructure() builds later, in the order
 * colliders, bodies, joints, because a body is made of its colliders' shapes and a joint needs its
 * bodies in the world. fixedStep() takes in what code changed, steps Bullet, writes poses back to
 * the transforms and only then calls trigger and joint-break handlers, which may change the scene.
 * Queries and force calls bring the structure up to date first, so they see components added since
 * the last step.
 */
#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/hinge_joint.h"

namespace mud {

// Defined with the raycast vehicle.
void vehicleBodyGone(RaycastVehicle::Impl& v);
void vehicleBodyRebuilt(RaycastVehicle::Impl& v);
Rigidbody* vehicleBody(const RaycastVehicle::Impl& v);

namespace {

btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 fromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion toBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Quat fromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
btTransform toBt(Vec3 p, Quat q) {
    // Bullet takes the rotation first. There is no place for scale here, so scale is worked into
    // the shapes instead.
    return btTransform(toBt(q), toBt(p));
}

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
// Bullet makes a pair only if each side's mask holds the other side's group, so the masks have to
// agree in both directions. Static has group 2 and mask 129, kinematic has group 4 and mask 193:
// neither mask holds the other group, so the two never pair.
constexpr int kDynamic = -1;
constexpr int kStatic = group::kDynamic | group::kBodyTrigger;
constexpr int kKinematic = group::kDynamic | group::kStaticTrigger | group::kBodyTrigger;
constexpr int kStaticTrigger = group::kDynamic | group::kKinematic | group::kBodyTrigger;
constexpr int kBodyTrigger = group::kDynamic | group::kKinematic | group::kStatic |
                             group::kStaticTrigger | group::kBodyTrigger;
}  // namespace mask

constexpr float kMinExtent = 1e-3f;
// An infinite maxDistance is cut to this, which keeps the end point of a ray or sweep finite.
constexpr float kMaxQueryDistance = 1e6f;

Vec3 absv(Vec3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
float maxComponent(Vec3 v) {
    return std::max(v.x, std::max(v.y, v.z));
}
float minComponent(Vec3 v) {
    return std::min(v.x, std::min(v.y, v.z));
}

// Per-second drag as the per-second damping factor Bullet applies as (1 - d)^dt.
float dampingFromDrag(float drag) {
    // With d = 1 - e^-drag, Bullet's factor (1 - d)^dt becomes e^(-drag * dt). Drag 1 gives d =
    // 0.632, and half a second leaves 0.607 of the speed. Negative drag counts as none.
    return std::clamp(1.0f - std::exp(-std::max(drag, 0.0f)), 0.0f, 1.0f);
}

bool isUnder(const GameObject& o, const GameObject& root) {
    // The walk starts at the object itself, so an object counts as being under itself.
    for (const GameObject* p = &o; p; p = p->parent()) {
        if (p == &root) return true;
    }
    return false;
}

bool sameDesc(const ShapeDesc& a, const ShapeDesc& b) {
    // Vertices, triangles and heights are compared by address, not by content; an edit in place is
    // noticed only if dataVersion goes up with it.
    return a.kind == b.kind && a.center == b.center && a.size == b.size && a.radius == b.radius &&
           a.height == b.height && a.direction == b.direction && a.vertices == b.vertices &&
           a.triangles == b.triangles && a.heights == b.heights && a.columns == b.columns &&
           a.rows == b.rows && a.dataVersion == b.dataVersion;
}

// A rough volume in world units, used to weigh a body's colliders against each other for the
// centre of mass. The floor of 1e-6 keeps the sum above zero, so the division in rebuildBody()
// holds even for flat shapes.
float volumeOf(const ShapeDesc& d, Vec3 s) {
    switch (d.kind) {
        case ShapeDesc::Kind::Box: {
            Vec3 e = absv(scale(d.size, s));
            return std::max(e.x * e.y * e.z, 1e-6f);
        }
        case ShapeDesc::Kind::Sphere: {
            float r = d.radius * maxComponent(s);
            return std::max(4.0f / 3.0f * kPi * r * r * r, 1e-6f);
        }
        case ShapeDesc::Kind::Capsule: {
            float r = d.radius * maxComponent(s);
            // The height includes both caps. Radius 0.5 and height 2 leave a cylinder of length 1
            // and a volume of about 1.31.
            float h = std::max(0.0f, d.height * maxComponent(s) - 2 * r);
            return std::max(kPi * r * r * (h + 4.0f / 3.0f * r), 1e-6f);
        }
        default: {
            if (!d.vertices || d.vertices->empty()) return 1e-6f;
            // A mesh is weighed by its bounding box, which needs no closed surface. A ramp of 2 x
            // 2 x 2 counts as 8, though the wedge fills 4.
            Vec3 lo = (*d.vertices)[0], hi = lo;
            for (Vec3 v : *d.vertices) {
                lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
                hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
            }
            Vec3 e = absv(scale(hi - lo, s));
            return std::max(e.x * e.y * e.z, 1e-6f);
        }
    }
}

Vec3 centroidOf(const ShapeDesc& d) {
    if ((d.kind == ShapeDesc::Kind::ConvexHull || d.kind == ShapeDesc::Kind::TriangleMesh) &&
        d.vertices && !d.vertices->empty()) {
        Vec3 lo = (*d.vertices)[0], hi = lo;
        for (Vec3 v : *d.vertices) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        return (lo + hi) * 0.5f;
    }
    // The other kinds are symmetric about their own centre, which already sits in the collider's
    // offset. For meshes the result is in unscaled mesh units, and the caller applies the scale.
    return {};
}

// Calls `call` on every live component of `o`; a component made dead by an earlier call is
// skipped.
template <class F>
void forLiveComponents(GameObject& o, F&& call) {
    // A handler may add or remove components while the calls run, so the targets are fixed
    // beforehand. A component added during the calls is not visited.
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

const char* typeLabel(const Component& c) {
    return c.typeName().c_str();
}

}  // namespace

// The Bullet side of the physics world. The component lists hold bare pointers that are valid from
// add() to remove(); nothing here owns a component. The Bullet parts are declared so that world,
// which uses the other four, is destroyed first.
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
    // Each pair has the lower id first and records the state after the last step, so that only new
    // pairs are reported.
    std::set<std::pair<uint64_t, uint64_t>> overlaps;  // trigger pairs by collider id
    Vec3 gravity{0, -9.81f, 0};
    long steps = 0;
    // Raised when some collider or body has to be built again; syncStructure() does the work at
    // the next step, query or force call.
    bool structureDirty = false;
    bool jointsPending = false;
    bool used = false;          // stepped since made
    unsigned shapesSeen = ~0u;  // shapeWrites() when shapes were last compared

    Impl() { makeWorld(); }

    void makeWorld() {
        // Taken down from the world to the configuration, because each part uses those made before
        // it. Assigning the new parts directly would free the old configuration under a dispatcher
        // that still points at it.
        world.reset();
        solver.reset();
        broadphase.reset();
        dispatcher.reset();
        config.reset();
        config = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                          solver.get(), config.get());
        // A new Bullet world starts with its own default gravity, so the value kept here is put
        // back.
        world->setGravity(toBt(gravity));
        // Every move of a sleeping or static object goes through updateSingleAabb here, so
        // Bullet need not refresh the bounds of all 500 static props every step.
        world->setForceUpdateAllAabbs(false);
        used = false;
    }

    // A world that emptied after running is made anew, so that a scene built again steps
    // exactly as it did the first time (Bullet keeps caches and pair orders otherwise).
    void freshIfEmpty() {
        // Called from each add() before the component is listed, so the first component to join an
        // emptied world triggers it. Gravity and the step count carry over.
        if (used && colliders.empty() && bodies.empty() && joints.empty() && vehicles.empty()) {
            makeWorld();
            overlaps.clear();
        }
    }

    // --- colliders -------------------------------------------------------------------

    Rigidbody* ownerOf(const Collider& c) const {
        ShapeDesc d;
        c.shape(d);
        if (d.kind == ShapeDesc::Kind::HeightField) return nullptr;  // terrain never moves
        // The nearest registered body wins, starting at the collider's own object. A body that is
        // not registered is passed over and the search goes on to the parents.
        for (const GameObject* o = &c.gameObject(); o; o = o->parent()) {
            for (Rigidbody* b : o->getComponents<Rigidbody>()) {
                if (b->state()->registered) return b;
            }
        }
        return nullptr;
    }

    btTransform ownTransform(const Collider& c) const {
        const Transform& t = c.transform();
        // The offset goes through the object's full transform, scale included. buildShape() sets
        // the offset, so it has to run before this.
        return toBt(t.transformPoint(c.state()->offset), t.rotation());
    }

    // Returns a new shape that the caller owns, or null after logging why. It also fills the
    // collider's offset and, for meshes and terrain, the data the shape points at. The scale is
    // worked into the shape, so a change of scale needs a new one.
    btCollisionShape* buildShape(Collider& c, const ShapeDesc& d, Vec3 s, bool convexOnly) {
        Collider::State& st = *c.state();
        st.offset = d.center;
        switch (d.kind) {
            case ShapeDesc::Kind::Box: {
                Vec3 h = absv(scale(d.size, s)) * 0.5f;
                h = {std::max(h.x, kMinExtent), std::max(h.y, kMinExtent),
                     std::max(h.z, kMinExtent)};
                auto* box = new btBoxShape(toBt(h));
                // Bullet's usual margin of 0.04 would be thicker than a thin box. With a smallest
                // half extent of 0.02 the margin becomes 0.005.
                box->setMargin(std::min(0.04f, 0.25f * minComponent(h)));
                return box;
            }
            case ShapeDesc::Kind::Sphere:
                return new btSphereShape(
                    std::max(std::fabs(d.radius) * maxComponent(s), kMinExtent));
            case ShapeDesc::Kind::Capsule: {
                int axis = std::clamp(d.direction, 0, 2);
                float along = axis == 0 ? s.x : (axis == 1 ? s.y : s.z);
                float across = axis == 0 ? std::max(s.y, s.z)
                                         : (axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
                float r = std::max(std::fabs(d.radius) * across, kMinExtent);
                // Bullet wants the distance between the cap centres, while height runs from tip to
                // tip: radius 0.5 and height 2 give 1. A height below the diameter gives 0, a
                // plain sphere.
                float h = std::max(0.0f, std::fabs(d.height) * along - 2 * r);
                if (axis == 0) return new btCapsuleShapeX(r, h);
                if (axis == 2) return new btCapsuleShapeZ(r, h);
                return new btCapsuleShape(r, h);
            }
            case ShapeDesc::Kind::ConvexHull:
            case ShapeDesc::Kind::TriangleMesh: {
                if (!d.vertices || d.vertices->empty()) {
                    Log::warning(std::string(typeLabel(c)) + " on '" + c.gameObject().name() +
                                 "' has no vertices");
                    return nullptr;
                }
                // Solids on a body come with convexOnly set, because Bullet's triangle mesh shape
                // is meant for things that do not move. They become the hull of the vertices, so
                // hollows are filled.
                if (d.kind == ShapeDesc::Kind::ConvexHull || convexOnly) {
                    auto* hull = new btConvexHullShape();
                    // The false puts off the bounds update for each point; recalcLocalAabb() then
                    // does it once. Without that call the hull would keep wrong bounds.
                    for (Vec3 v : *d.vertices) hull->addPoint(toBt(scale(v, s)), false);
                    hull->recalcLocalAabb();
                    return hull;
                }
                const auto& verts = *d.vertices;
                auto* mesh = new btTriangleMesh();
                bool bad = false;
                if (d.triangles) {
                    const auto& tri = *d.triangles;
                    // Indices left over at the end are ignored: seven indices make two triangles.
                    // A triangle with a bad index is left out and the rest of the mesh is still
                    // built.
                    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
                        int a = tri[i], b = tri[i + 1], e = tri[i + 2];
                        int n = static_cast<int>(verts.size());
                        if (a < 0 || b < 0 || e < 0 || a >= n || b >= n || e >= n) {
                            bad = true;
                            continue;
                        }
                        mesh->addTriangle(toBt(scale(verts[a], s)), toBt(scale(verts[b], s)),
                                          toBt(scale(verts[e], s)), true);
                    }
                }
                if (bad) {
                    Log::warning("MeshCollider on '" + c.gameObject().name() +
                                 "' skips triangles with indices outside its vertices");
                }
                if (mesh->getNumTriangles() == 0) {
                    Log::warning("MeshCollider on '" + c.gameObject().name() +
                                 "' has no triangles");
                    delete mesh;
                    return nullptr;
                }
                // The shape only points at this mesh, so the collider's state keeps it until
                // detach() has deleted the shape.
                st.mesh = mesh;
                return new btBvhTriangleMeshShape(mesh, true);
            }
            case ShapeDesc::Kind::HeightField: {
                size_t count = static_cast<size_t>(std::max(d.columns, 0)) *
                               static_cast<size_t>(std::max(d.rows, 0));
                if (d.columns < 2 || d.rows < 2 || !d.heights || d.heights->size() != count) {
                    Log::error("TerrainCollider on '" + c.gameObject().name() +
                               "' needs at least 2 x 2 heights, as many as columns x rows");
                    return nullptr;
                }
                // Bullet reads the heights through a pointer and makes no copy. This private copy
                // keeps the component free to change its own list, and it must not be resized
                // while the shape lives.
                st.heights = *d.heights;
                auto [lo, hi] = std::minmax_element(st.heights.begin(), st.heights.end());
                float minH = *lo, maxH = *hi;
                auto* field = new btHeightfieldTerrainShape(d.columns, d.rows, st.heights.data(),
                                                            minH, maxH, 1, false);
                // Unscaled samples lie one unit apart, and n samples span n - 1 cells: 101 columns
                // over a size of 100 give a spacing of 1.
                field->setLocalScaling(btVector3(d.size.x / float(d.columns - 1) * s.x, s.y,
                                                 d.size.z / float(d.rows - 1) * s.z));
                field->buildAccelerator();
                // Bullet centres the field on the middle of its grid and of its height range. This
                // offset puts the first corner back at the object's origin; heights from 2 to 10
                // need y = 6.
                st.offset = {d.size.x * 0.5f, (minH + maxH) * 0.5f, d.size.z * 0.5f};
                return field;
            }
        }
        return nullptr;
    }

    // Undoes attach(), and does no harm on a collider that has nothing built. Everything that uses
    // the shape lets go of it before it is deleted, and the mesh is deleted after the shape that
    // reads it.
    void detach(Collider& c) {
        Collider::State& s = *c.state();
        if (s.object) {
            c.gameObject().unfollow();
            world->removeCollisionObject(s.object);
            delete s.object;
            s.object = nullptr;
        }
        // Goes by the trigger flag the collider was built with, as code may have changed isTrigger
        // since. Only solids are part of a body's compound.
        if (s.body && !s.trigger) {
            Rigidbody::State& bs = *s.body->state();
            if (bs.compound && s.shape) {
                bs.compound->removeChildShape(s.shape);
                if (bs.inWorld) world->updateSingleAabb(bs.rb);
            }
            std::erase(bs.solids, &c);
            // Losing a solid changes the body's mass distribution and centre, so the body has to
            // be put together again.
            bs.rebuild = true;
            structureDirty = true;
        }
        s.body = nullptr;
        delete s.shape;
        s.shape = nullptr;
        delete s.mesh;
        s.mesh = nullptr;
        s.heights.clear();
        s.stale = true;
    }

    // Builds the collider's shape for the given owner, which may be null. Expects a collider with
    // nothing built, as detach() leaves it. A solid on a body only joins the body's list; a static
    // solid or a trigger gets a collision object of its own.
    void attach(Collider& c, Rigidbody* owner) {
        Collider::State& s = *c.state();
        // Has to come before shape(), whose description may point at data made here.
        c.prepareShape();
        ShapeDesc d;
        c.shape(d);
        s.desc = d;
        s.trigger = c.isTrigger;
        // Cleared even if no shape results, so unusable data is logged once and not tried again
        // until something marks the collider stale or its owner changes.
        s.stale = false;
        s.body = owner;
        const Transform& t = c.transform();
        s.scale = absv(t.lossyScale());
        s.version = t.version();
        bool solidOnBody = owner && !c.isTrigger;
        s.shape = buildShape(c, d, s.scale, solidOnBody);
        if (!s.shape) return;
        s.shape->setUserPointer(&c);
        if (solidOnBody) {
            owner->state()->solids.push_back(&c);
            // The shape enters the compound later, in rebuildBody(), which syncStructure() runs
            // after all colliders are done.
            owner->state()->rebuild = true;
            return;
        }
        auto* o = new btCollisionObject();
        o->setCollisionShape(s.shape);
        o->setUserIndex(kColliderObject);
        o->setUserPointer(&c);
        o->setWorldTransform(ownTransform(c));
        int g = 0, m = 0;
        if (c.isTrigger) {
            o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
            // Always active, so that a trigger switched on around a sleeping body still meets it.
            o->forceActivationState(DISABLE_DEACTIVATION);
            // A trigger riding on a body has to meet static solids too, while one that stays put
            // meets only things that can move, and body triggers.
            g = owner ? group::kBodyTrigger : group::kStaticTrigger;
            m = owner ? mask::kBodyTrigger : mask::kStaticTrigger;
        } else {
            o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            g = group::kStatic;
            m = mask::kStatic;
        }
        world->addCollisionObject(o, g, m);
        // Static solids sleep, so sleeping bodies resting on them cost nothing.
        if (!c.isTrigger) o->forceActivationState(ISLAND_SLEEPING);
        s.object = o;
        c.gameObject().follow();  // its own object goes where code moves it
    }

    void moveOwnObject(Collider& c) {
        Collider::State& s = *c.state();
        // Noted even without an object, so the same write is not looked at again.
        s.version = c.transform().version();
        if (!s.object) return;
        s.object->setWorldTransform(ownTransform(c));
        // Needed after each move by hand, because makeWorld() turned off the refresh of all bounds
        // in a step.
        world->updateSingleAabb(s.object);
    }

    bool shapeChanged(const Collider& c) const {
        const Collider::State& s = *c.state();
        ShapeDesc d;
        c.shape(d);
        // Compares with the description kept at build time. For a procedural mesh the lists are
        // still the old ones here, so a new size shows through the description's own fields.
        return c.isTrigger != s.trigger || !sameDesc(d, s.desc);
    }

    void purgeOverlaps(uint64_t id) {
        for (auto it = overlaps.begin(); it != overlaps.end();) {
            // erase() returns the next entry, so the walk goes on while pairs vanish. With the
            // pairs gone, a collider that is added again reports its overlaps as new.
            it = (it->first == id || it->second == id) ? overlaps.erase(it) : std::next(it);
        }
    }

    // --- bodies -----------------------------------------------------------------------

    btVector3 inertiaFor(const Rigidbody& b) const {
        const Rigidbody::State& s = *b.state();
        // Bullet treats a mass of zero as immovable, so a dynamic body gets at least this much.
        float mass = std::max(b.mass, 1e-4f);
        if (s.compound && s.compound->getNumChildShapes() > 0) {
            btVector3 inertia;
            s.compound->calculateLocalInertia(mass, inertia);
            return inertia;
        }
        // For a body without solids: a solid sphere has 2/5 * m * r², and with r = 0.5 that is 0.1
        // * m.
        return btVector3(1, 1, 1) * (0.1f * mass);  // a half-unit sphere
    }

    // Copies the component's fields to Bullet and remembers them in the state, where
    // refreshSettings() compares them later. The compound has to be in place already, as the
    // inertia comes from it. The collision group is not touched; addToWorld() chooses that.
    void applySettings(Rigidbody& b) {
        Rigidbody::State& s = *b.state();
        btRigidBody& rb = *s.rb;
        s.mass = b.mass;
        s.drag = b.drag;
        s.angularDrag = b.angularDrag;
        s.useGravity = b.useGravity;
        s.kinematic = b.isKinematic;
        s.freezeRotation = b.freezeRotation;
        s.automaticCenterOfMass = b.automaticCenterOfMass;
        s.centerOfMass = b.centerOfMass;
        if (b.isKinematic) {
            rb.setCollisionFlags((rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                                 ~btCollisionObject::CF_STATIC_OBJECT);
            rb.setMassProps(0, btVector3(0, 0, 0));
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
            // Bullet derives a kinematic body's velocity from the way between this pose and the
            // current one. Making them equal keeps an old pose from showing up as a sudden push.
            rb.setInterpolationWorldTransform(rb.getWorldTransform());
            rb.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            rb.setCollisionFlags(rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                            btCollisionObject::CF_STATIC_OBJECT));
            rb.setMassProps(std::max(b.mass, 1e-4f), inertiaFor(b));
            rb.updateInertiaTensor();
            rb.forceActivationState(s.neverSleep ? DISABLE_DEACTIVATION : ACTIVE_TAG);
            rb.activate(true);
        }
        rb.setAngularFactor(b.freezeRotation ? 0.0f : 1.0f);
        if (b.freezeRotation) rb.setAngularVelocity(btVector3(0, 0, 0));
        rb.setDamping(dampingFromDrag(b.drag), dampingFromDrag(b.angularDrag));
        // Otherwise Bullet gives the body the world's gravity whenever it is added, and useGravity
        // = false would be lost. The price is that setGravity() has to go over the bodies itself.
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(b.useGravity ? toBt(gravity) : btVector3(0, 0, 0));
    }

    void addToWorld(Rigidbody& b) {
        Rigidbody::State& s = *b.state();
        // Group and mask are fixed at the moment of adding, so a body that changes its kinematic
        // flag has to leave and come back to get the right ones.
        if (b.isKinematic) {
            world->addRigidBody(s.rb, group::kKinematic, mask::kKinematic);
        } else {
            world->addRigidBody(s.rb, group::kDynamic, mask::kDynamic);
        }
        s.inWorld = true;
    }

    void removeFromWorld(Rigidbody& b) {
        Rigidbody::State& s = *b.state();
        // The flag makes a second call harmless, and a body that was never added can be passed in.
        if (s.inWorld) world->removeRigidBody(s.rb);
        s.inWorld = false;
    }

    // Frame of the Bullet body: the object's frame moved to the centre of mass.
    btTransform bodyTransform(const Rigidbody& b) const {
        const Transform& t = b.transform();
        Quat q = t.rotation();
        return toBt(t.position() + q * b.state()->com, q);
    }

    // Puts the body's compound together from its solids, around a new centre of mass. The
    // btRigidBody itself is kept, so a dynamic body keeps its velocity. The solids' shapes have to
    // exist, which is why syncStructure() attaches colliders first.
    void rebuildBody(Rigidbody& b) {
        Rigidbody::State& s = *b.state();
        s.rebuild = false;
        const Transform& t = b.transform();
        Vec3 p = t.position();
        Quat q = t.rotation();
        Quat inv = q.inverse();

        struct Child {
            Collider* c;
            Vec3 pos;
            Quat rot;
            float volume;
        };
        std::vector<Child> children;
        float total = 0;
        Vec3 weighted;
        for (Collider* c : s.solids) {
            const Collider::State& cs = *c->state();
            const Transform& ct = c->transform();
            // Places the child relative to the body with rotation and shift only. Scale is not
            // divided out, since the shapes already have their world size.
            Child ch{c, inv * (ct.transformPoint(cs.offset) - p), inv * ct.rotation(),
                     volumeOf(cs.desc, cs.scale)};
            total += ch.volume;
            // Sums centres weighted by volume. Volumes 1 and 3 at x = 0 and x = 4 give 12 / 4, a
            // centre at x = 3.
            weighted += (ch.pos + ch.rot * scale(centroidOf(cs.desc), cs.scale)) * ch.volume;
            children.push_back(ch);
        }
        if (b.automaticCenterOfMass) {
            s.com = total > 0 ? weighted / total : Vec3{};
        } else {
            // The given centre is in the object's local units, so it takes on the scale here and
            // is then turned back into the body's unscaled frame.
            s.com = inv * (t.transformPoint(b.centerOfMass) - p);
        }

        // Joint frames are measured from the old centre of mass, so the joints go first and are
        // built again afterwards. The body is out of the world while its shape is swapped.
        dropJointsOf(b);
        removeFromWorld(b);
        delete s.compound;
        s.compound = new btCompoundShape(true, static_cast<int>(children.size()));
        for (const Child& ch : children) {
            // Bullet's body frame sits at the centre of mass, so each child moves back by com.
            // With com at x = 3, a child at x = 4 goes to x = 1.
            s.compound->addChildShape(toBt(ch.pos - s.com, ch.rot), ch.c->state()->shape);
        }
        s.rb->setCollisionShape(s.compound);
        btTransform bt = toBt(p + q * s.com, q);
        s.rb->setWorldTransform(bt);
        s.rb->setInterpolationWorldTransform(bt);
        applySettings(b);
        addToWorld(b);
        // The pose has just been taken from the transform; noting its version keeps
        // teleportIfMoved() from setting it a second time.
        s.version = t.version();
        for (RaycastVehicle::Impl* v : vehicles) {
            if (vehicleBody(*v) == &b) vehicleBodyRebuilt(*v);
        }
    }

    // Field changes since the last step. Mass and centre of mass reshape the body; the
    // kinematic flag needs the body out of the world and back (Bullet keeps a body made
    // kinematic or static from moving otherwise); the rest applies in place.
    void refreshSettings(Rigidbody& b) {
        Rigidbody::State& s = *b.state();
        if (!s.registered) return;
        bool reshape = b.mass != s.mass || b.automaticCenterOfMass != s.automaticCenterOfMass ||
                       (!b.automaticCenterOfMass && !(b.centerOfMass == s.centerOfMass));
        if (reshape) {
            // The other fields need no look here, since the rebuild applies them all.
            s.rebuild = true;
            structureDirty = true;
            return;
        }
        if (b.isKinematic != s.kinematic) {
            removeFromWorld(b);
            applySettings(b);
            addToWorld(b);
            return;
        }
        if (b.drag != s.drag || b.angularDrag != s.angularDrag || b.useGravity != s.useGravity ||
            b.freezeRotation != s.freezeRotation) {
            applySettings(b);
        }
    }

    void teleportIfMoved(Rigidbody& b) {
        Rigidbody::State& s = *b.state();
        // The version moves on with writes to the transform. When it is unchanged, Bullet's own
        // pose stands and is not overwritten by one that went through the transform.
        if (!s.inWorld || b.transform().version() == s.version) return;
        s.version = b.transform().version();
        btTransform bt = bodyTransform(b);
        s.rb->setWorldTransform(bt);
        // A kinematic body keeps its previous pose as the interpolation pose, from which
        // Bullet derives the velocity it pushes with.
        if (!b.isKinematic) s.rb->setInterpolationWorldTransform(bt);
        world->updateSingleAabb(s.rb);
        // A sleeping body would otherwise hang in the air at its new place.
        s.rb->activate(true);
    }

    // --- joints -----------------------------------------------------------------------

    void dropConstraint(Joint& j) {
        // The constraint leaves the world before it is deleted, and the feedback goes last because
        // the constraint points at it. The joint stays listed, so it can be built again later.
        Joint::State& s = *j.state();
        if (s.constraint) {
            world->removeConstraint(s.constraint);
            delete s.constraint;
            s.constraint = nullptr;
        }
        delete s.feedback;
        s.feedback = nullptr;
        s.a = s.b = nullptr;
    }

    void dropJointsOf(Rigidbody& b) {
        for (Joint* j : joints) {
            Joint::State& s = *j->state();
            // Both ends are checked, since a joint hangs on its own body and on the connected one.
            // Joints without a constraint have nothing to drop.
            if (s.constraint && (s.a == &b || s.b == &b)) {
                dropConstraint(*j);
                jointsPending = true;
            }
        }
    }

    // Builds an upright frame whose z column is the given axis, because Bullet's hinge turns about
    // its frame's z. The axis must not be zero.
    static btMatrix3x3 basisFromAxis(btVector3 z) {
        z.normalize();
        // The helper must not be parallel to z, or the cross product vanishes. For z = (0, 1, 0)
        // the helper is the x axis, which gives y = (0, 0, -1) and x = (1, 0, 0).
        btVector3 x = std::fabs(z.x()) < 0.9f ? btVector3(1, 0, 0) : btVector3(0, 1, 0);
        btVector3 y = z.cross(x).normalized();
        x = y.cross(z).normalized();
        // The constructor takes rows, so x, y and z are written across to end up as columns.
        return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    }

    // Builds the joint's constraint once both bodies are in the world; false to try later.
    bool buildJoint(Joint& j) {
        Joint::State& s = *j.state();
        Rigidbody* a = j.gameObject().getComponent<Rigidbody>();
        if (!a) {
            if (!s.loggedWait) {
                Log::error(j.typeName() + " on '" + j.gameObject().name() +
                           "' needs a Rigidbody on its object");
                s.loggedWait = true;
            }
            return true;  // nothing to wait for
        }
        Rigidbody* b = j.connectedBody.get();
        // The connected body was removed while the joint was in use. The joint then stays unbuilt;
        // going on would tie the object to a fixed point in the world, as for a joint that never
        // had a connected body.
        if (!b && s.lostBody) return true;
        s.lostBody = false;
        if (!a->state()->inWorld || (b && !b->state()->inWorld)) return false;
        // A joint to its own body is treated as one without a connected body.
        if (b == a) b = nullptr;

        const Transform& t = j.transform();
        btVector3 anchor = toBt(t.transformPoint(j.anchor));
        Vec3 axis = (t.rotation() * j.axis).normalized();
        if (axis.sqrLength() == 0) axis = t.rotation() * Vec3::right();

        btRigidBody& ra = *a->state()->rb;
        btTransform pivot(basisFromAxis(toBt(axis)), anchor);
        // Both frames come from the same world pivot, so the joint holds the bodies in the pose
        // they have now and starts without a pull. They are measured from Bullet's body frame,
        // which sits at the centre of mass.
        btTransform frameA = ra.getWorldTransform().inverse() * pivot;
        btTypedConstraint* c = nullptr;
        if (auto* hinge = dynamic_cast<HingeJoint*>(&j)) {
            btHingeConstraint* h = nullptr;
            if (b) {
                btRigidBody& rbB = *b->state()->rb;
                h = new btHingeConstraint(ra, rbB, frameA,
                                          rbB.getWorldTransform().inverse() * pivot);
            } else {
                h = new btHingeConstraint(ra, frameA);
            }
            if (hinge->useLimits)
                h->setLimit(hinge->minAngle * kDeg2Rad, hinge->maxAngle * kDeg2Rad);
            c = h;
        } else {
            btRigidBody& rbB = b ? *b->state()->rb : btTypedConstraint::getFixedBody();
            c = new btFixedConstraint(ra, rbB, frameA, rbB.getWorldTransform().inverse() * pivot);
        }
        s.feedback = new btJointFeedback();
        c->setJointFeedback(s.feedback);
        c->enableFeedback(true);
        if (std::isfinite(j.breakForce)) {
            // Bullet compares impulses, so the force is multiplied by the step: 500 over 0.02 s
            // gives a threshold of 10. An infinite force leaves Bullet's default, which does not
            // break.
            c->setBreakingImpulseThreshold(std::max(j.breakForce, 0.0f) * Time::fixedDeltaTime());
        }
        // Bullet asks whether to switch collisions between the two bodies off, hence the negation.
        world->addConstraint(c, !j.enableCollision);
        s.constraint = c;
        s.a = a;
        s.b = b;
        return true;
    }

    // --- structure --------------------------------------------------------------------

    void syncStructure() {
        if (structureDirty) {
            structureDirty = false;
            for (Collider* c : colliders) {
                // Checked for each collider, because a body that was added or removed can change
                // the owner of colliders that are not stale themselves.
                Rigidbody* owner = ownerOf(*c);
                if (c->state()->stale || owner != c->state()->body) {
                    detach(*c);
                    attach(*c, owner);
                }
            }
            for (Rigidbody* b : bodies) {
                if (b->state()->rebuild) rebuildBody(*b);
            }
            // Rebuilt bodies have lost their joints, and joints that were waiting may now find
            // their bodies in the world.
            jointsPending = true;
        }
        if (jointsPending) {
            jointsPending = false;
            for (Joint* j : joints) {
                Joint::State& s = *j->state();
                // A broken joint is not built again. One that still waits for a body raises the
                // flag, so the next call tries again.
                if (!s.constraint && !s.broken && !buildJoint(*j)) jointsPending = true;
            }
        }
    }

    // Colliders with collision objects of their own follow their objects' writes: only the
    // objects written since the last look are visited, not every static prop of the level.
    void followMoves() {
        for (GameObject* o : GameObject::takeFollowedWrites()) {
            for (size_t i = 0; i < o->componentCount(); ++i) {
                auto* c = dynamic_cast<Collider*>(o->component(i));
                if (!c) continue;
                Collider::State& s = *c->state();
                // Solids on a body have no object of their own and are passed over here.
                if (!s.registered || s.stale || !s.object) continue;
                if (c->transform().version() == s.version) continue;
                // Scale is part of the shape, and a new parent may mean a new owner; both need a
                // rebuild. A plain move only shifts the object.
                if (!(absv(c->transform().lossyScale()) == s.scale) || ownerOf(*c) != s.body) {
                    s.stale = true;
                    structureDirty = true;
                } else {
                    moveOwnObject(*c);
                }
            }
        }
    }

    // Picks up what code changed since the last step: shapes, moves, bodies' fields.
    void prepare() {
        // The counter goes up with shape writes, so in a step without any, no collider's
        // description has to be compared.
        if (shapesSeen != shapeWrites()) {
            shapesSeen = shapeWrites();
            for (Collider* c : colliders) {
                Collider::State& s = *c->state();
                if (!s.stale && shapeChanged(*c)) {
                    s.stale = true;
                    structureDirty = true;
                }
            }
        }
        followMoves();
        for (Rigidbody* b : bodies) refreshSettings(*b);
        syncStructure();
        // Comes last, because bodies that syncStructure() has rebuilt already stand at their
        // transforms and have a fresh version.
        for (Rigidbody* b : bodies) teleportIfMoved(*b);
    }

    void writeBack() {
        for (Rigidbody* b : bodies) {
            Rigidbody::State& s = *b->state();
            // A kinematic body is moved by code and not by Bullet, and a sleeping one has not
            // moved, so neither is written.
            if (!s.inWorld || b->isKinematic || !s.rb->isActive()) continue;
            const btTransform& w = s.rb->getWorldTransform();
            Quat q = fromBt(w.getRotation());
            Transform& t = b->transform();
            // The reverse of bodyTransform(). With com = (0, 1, 0), no rotation and Bullet's
            // origin at y = 3, the object goes to y = 2.
            t.setPosition(fromBt(w.getOrigin()) - q * s.com);
            t.setRotation(q);
        }
        // No code runs inside a step, so every version now is ours.
        for (Rigidbody* b : bodies) b->state()->version = b->transform().version();
        followMoves();  // triggers riding on the bodies
    }

    struct TriggerEvent {
        Ref<Collider> a, b;
    };

    // Collects the trigger pairs that overlap now and returns those that did not after the
    // previous step. A pair that parts drops out of overlaps without an event and counts as new
    // when it meets again.
    std::vector<TriggerEvent> findTriggerEnters() {
        std::set<std::pair<uint64_t, uint64_t>> now;
        std::vector<std::pair<std::pair<uint64_t, uint64_t>, std::pair<Collider*, Collider*>>>
            found;
        int n = dispatcher->getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            const btCollisionObject* oa = m->getBody0();
            const btCollisionObject* ob = m->getBody1();
            if (!(oa->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) &&
                !(ob->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) {
                continue;
            }
            for (int k = 0; k < m->getNumContacts(); ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                // Bullet keeps contact points for shapes that are close but still apart; only a
                // negative distance means that they overlap.
                if (pt.getDistance() >= 0) continue;
                Collider* ca = colliderOf(oa, pt.m_index0);
                Collider* cb = colliderOf(ob, pt.m_index1);
                if (!ca || !cb || ca == cb) continue;
                Rigidbody* ra = ca->state()->body;
                Rigidbody* rb = cb->state()->body;
                // Two colliders without a body, or two on the same body, do not report each other.
                if ((!ra && !rb) || ra == rb) continue;
                // Ordering by id makes 7 with 3 and 3 with 7 the same key (3, 7), so several
                // contacts of one pair count once.
                if (ca->id() > cb->id()) std::swap(ca, cb);
                auto key = std::make_pair(ca->id(), cb->id());
                if (now.insert(key).second) found.push_back({key, {ca, cb}});
            }
        }
        // Handlers are called in id order, which does not depend on how Bullet happens to store
        // its manifolds.
        std::sort(found.begin(), found.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<TriggerEvent> enters;
        for (auto& [key, pair] : found) {
            if (!overlaps.count(key)) enters.push_back({pair.first, pair.second});
        }
        overlaps = std::move(now);
        return enters;
    }

    // Tells the components on self's own object, then those on its body's object if that is
    // another one. fixedStep() calls it twice per pair, once for each side.
    static void sendTriggerEnter(Collider& self, Collider& other) {
        Ref<Collider> otherRef(&other);
        auto send = [&](GameObject& o) {
            forLiveComponents(o, [&](Component& c) {
                if (Collider* x = otherRef.get()) c.onTriggerEnter(*x);
            });
        };
        GameObject& own = self.gameObject();
        Ref<GameObject> bodyObject;
        if (Rigidbody* b = self.state()->body; b && &b->gameObject() != &own) {
            // Looked up before any handler runs, because a handler on the collider's object may
            // destroy the body.
            bodyObject = &b->gameObject();
        }
        send(own);
        if (GameObject* o = bodyObject.get()) send(*o);
    }

    struct BreakEvent {
        Ref<Joint> joint;
        float force;
    };

    // Notes the present force of each intact joint and takes out those that broke in this step.
    // Bullet reports a break by disabling the constraint.
    std::vector<BreakEvent> findBrokenJoints(float dt) {
        std::vector<BreakEvent> broken;
        for (Joint* j : joints) {
            Joint::State& s = *j->state();
            if (!s.constraint) continue;
            float f = s.feedback ? s.feedback->m_appliedForceBodyA.length() : 0.0f;
            if (s.constraint->isEnabled()) {
                s.force = f;
                continue;
            }
            // A row reaching the threshold breaks it; the solver caps that row there.
            f = std::max({f, std::fabs(s.constraint->getAppliedImpulse()) / dt, j->breakForce});
            s.force = f;
            s.broken = true;
            // Frees the feedback too, so the force has to be read before this. The broken flag set
            // above keeps syncStructure() from building the joint again.
            dropConstraint(*j);
            broken.push_back({Ref<Joint>(j), f});
        }
        return broken;
    }
};

PhysicsWorld& PhysicsWorld::get() {
    // Never destroyed: components may be destroyed after other statics at exit.
    static PhysicsWorld* world = new PhysicsWorld();
    return *world;
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

void PhysicsWorld::fixedStep(float dt) {
    Impl& m = *impl_;
    m.prepare();
    // With 0 substeps Bullet makes a single step of just dt and keeps no time over for later.
    m.world->stepSimulation(dt, 0);
    m.used = true;
    ++m.steps;
    m.writeBack();
    // Both lists are complete before the first handler runs, since a handler may destroy colliders
    // or joints and so change the manifolds and lists being read.
    auto enters = m.findTriggerEnters();
    auto breaks = m.findBrokenJoints(dt);
    for (auto& e : enters) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) continue;
        Impl::sendTriggerEnter(*a, *b);
        // The first side's handlers may have destroyed either collider, so both are looked up
        // again before the other side is told.
        a = e.a.get();
        b = e.b.get();
        if (a && b) Impl::sendTriggerEnter(*b, *a);
    }
    for (auto& e : breaks) {
        Joint* j = e.joint.get();
        if (!j) continue;
        forLiveComponents(j->gameObject(), [&](Component& c) { c.onJointBreak(e.force); });
        // The joint is destroyed only after its object's components have heard of the break, and
        // only if none of them did so already.
        if (Joint* still = e.joint.get()) destroy(still);
    }
}

void PhysicsWorld::add(Collider& c) {
    Collider::State& s = *c.state();
    if (s.registered) return;
    impl_->freshIfEmpty();
    s.registered = true;
    // Nothing is built yet. The next syncStructure() does it, so adding many colliders costs one
    // pass and their transforms can still be set first.
    s.stale = true;
    impl_->colliders.push_back(&c);
    impl_->structureDirty = true;
}

void PhysicsWorld::remove(Collider& c) {
    Collider::State& s = *c.state();
    if (!s.registered) return;
    // Done at once and not left to the next sync, because the component may be gone by then.
    impl_->detach(c);
    s.registered = false;
    std::erase(impl_->colliders, &c);
    impl_->purgeOverlaps(c.id());
}

void PhysicsWorld::add(Rigidbody& b) {
    Rigidbody::State& s = *b.state();
    if (s.registered) return;
    impl_->freshIfEmpty();
    s.registered = true;
    s.compound = new btCompoundShape();
    btRigidBody::btRigidBodyConstructionInfo info(std::max(b.mass, 1e-4f), nullptr, s.compound,
                                                  btVector3(1, 1, 1) * (0.1f * b.mass));
    s.rb = new btRigidBody(info);
    s.rb->setUserIndex(kBodyObject);
    s.rb->setUserPointer(&b);
    s.com = {};
    s.rb->setWorldTransform(impl_->bodyTransform(b));
    s.rebuild = true;
    s.version = ~0u;
    impl_->bodies.push_back(&b);
    impl_->structureDirty = true;
}

void PhysicsWorld::remove(Rigidbody& b) {
    Rigidbody::State& s = *b.state();
    if (!s.registered) return;
    Impl& m = *impl_;
    for (Joint* j : m.joints) {
        // Has to be noted before dropJointsOf(), which clears b. It tells buildJoint() that the
        // other end was lost and not simply left empty.
        if (j->state()->constraint && j->state()->b == &b) j->state()->lostBody = true;
    }
    m.dropJointsOf(b);
    for (auto it = m.vehicles.begin(); it != m.vehicles.end();) {
        if (vehicleBody(**it) == &b) {
            vehicleBodyGone(**it);
            it = m.vehicles.erase(it);
        } else {
            ++it;
        }
    }
    for (Collider* c : m.colliders) {
        // Takes in solids and triggers alike. detach() reads the body's state, so it runs before
        // that state is reset below.
        if (c->state()->body == &b) m.detach(*c);
    }
    m.removeFromWorld(b);
    delete s.rb;
    delete s.compound;
    // Also clears registered, so the body can be added again later.
    s = Rigidbody::State{};
    std::erase(m.bodies, &b);
    // The freed colliders look for a new owner at the next sync: a body further up, or none, which
    // makes them static.
    m.structureDirty = true;
}

void PhysicsWorld::add(Joint& j) {
    Joint::State& s = *j.state();
    if (s.registered) return;
    impl_->freshIfEmpty();
    s.registered = true;
    impl_->joints.push_back(&j);
    impl_->jointsPending = true;
}

void PhysicsWorld::remove(Joint& j) {
    Joint::State& s = *j.state();
    if (!s.registered) return;
    impl_->dropConstraint(j);
    s.registered = false;
    std::erase(impl_->joints, &j);
}

// Called before a body is changed from code. The first sync builds what was only registered; the
// second carries out a rebuild that a new mass or centre has asked for. A force applied right
// after setting mass thus works on the new mass.
void PhysicsWorld::refresh(Rigidbody& b) {
    impl_->syncStructure();
    impl_->refreshSettings(b);
    impl_->syncStructure();
}

void PhysicsWorld::syncStructure() {
    impl_->syncStructure();
}
void PhysicsWorld::syncTransforms() {
    impl_->prepare();
}

Vec3 PhysicsWorld::velocity(const Rigidbody& b) const {
    const Rigidbody::State& s = *b.state();
    return s.rb ? fromBt(s.rb->getLinearVelocity()) : Vec3{};
}

void PhysicsWorld::setVelocity(Rigidbody& b, Vec3 v) {
    refresh(b);
    Rigidbody::State& s = *b.state();
    // A kinematic body's speed follows from its moves, so a given one is ignored.
    if (!s.rb || b.isKinematic) return;
    s.rb->setLinearVelocity(toBt(v));
    // Bullet does not move a sleeping body, whatever its velocity.
    s.rb->activate(true);
}

Vec3 PhysicsWorld::angularVelocity(const Rigidbody& b) const {
    const Rigidbody::State& s = *b.state();
    return s.rb ? fromBt(s.rb->getAngularVelocity()) * kRad2Deg : Vec3{};
}

void PhysicsWorld::setAngularVelocity(Rigidbody& b, Vec3 degreesPerSecond) {
    refresh(b);
    Rigidbody::State& s = *b.state();
    if (!s.rb || b.isKinematic) return;
    // Outside this class angular velocity is in degrees, in Bullet in radians. The angular factor
    // is 0 with freezeRotation, so such a body stays unturned.
    s.rb->setAngularVelocity(toBt(degreesPerSecond * kDeg2Rad) * s.rb->getAngularFactor());
    s.rb->activate(true);
}

Vec3 PhysicsWorld::worldCenterOfMass(const Rigidbody& b) const {
    const Rigidbody::State& s = *b.state();
    const Transform& t = b.transform();
    // Uses the centre found at the last build and the object's present pose, which code may have
    // changed since the last step.
    return t.position() + t.rotation() * s.com;
}

Vec3 PhysicsWorld::pointVelocity(const Rigidbody& b, Vec3 p) const {
    const Rigidbody::State& s = *b.state();
    if (!s.rb) return {};
    // Bullet wants the offset from the centre of mass in world axes. A spin of 2 rad/s about y
    // gives a point at (1, 0, 0) from the centre an extra velocity of (0, 0, -2).
    return fromBt(s.rb->getVelocityInLocalPoint(toBt(p - worldCenterOfMass(b))));
}

void PhysicsWorld::addForce(Rigidbody& b, Vec3 f, ForceMode mode) {
    refresh(b);
    Rigidbody::State& s = *b.state();
    if (!s.rb || b.isKinematic) return;
    btRigidBody& rb = *s.rb;
    switch (mode) {
        case ForceMode::Force:
            rb.applyCentralForce(toBt(f));
            break;
        case ForceMode::Acceleration:
            // Multiplying by the mass cancels Bullet's division: mass 2 and acceleration 3 make a
            // force of 6. Forces act over the next step, while impulses change the velocity at
            // once.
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
    // Measured from the centre of mass, so a force through it causes no spin and one beside it
    // does.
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
            // The centre's velocity changes by f whatever the mass, and the offset adds spin
            // according to the inertia.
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
    switch (mode) {
        case ForceMode::Force:
            rb.applyTorque(toBt(torque));
            break;
        case ForceMode::Impulse:
            rb.applyTorqueImpulse(toBt(torque));
            break;
        case ForceMode::Acceleration:
            // Leaves out the inertia and adds one step's worth of change directly: 3 rad/s² over
            // 0.02 s adds 0.06 rad/s. The factor keeps frozen bodies from turning.
            rb.setAngularVelocity(rb.getAngularVelocity() +
                                  toBt(torque) * rb.getAngularFactor() * Time::fixedDeltaTime());
            break;
        case ForceMode::VelocityChange:
            rb.setAngularVelocity(rb.getAngularVelocity() + toBt(torque) * rb.getAngularFactor());
            break;
    }
    rb.activate(true);
}

bool PhysicsWorld::isSleeping(const Rigidbody& b) const {
    const Rigidbody::State& s = *b.state();
    return s.rb && s.rb->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::wakeUp(Rigidbody& b) {
    if (Rigidbody::State& s = *b.state(); s.rb) s.rb->activate(true);
}

// Finds the component behind a Bullet object. A collider's own object needs no index; for a body
// the index picks the child of the compound, and one out of range, such as -1, gives null.
Collider* PhysicsWorld::colliderOf(const btCollisionObject* o, int childIndex) {
    if (!o) return nullptr;
    if (o->getUserIndex() == kColliderObject) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() == kBodyObject) {
        const btCollisionShape* shape = o->getCollisionShape();
        if (!shape || !shape->isCompound()) return nullptr;
        auto* compound = static_cast<const btCompoundShape*>(shape);
        if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
        // Read from the shape and not from the list of solids, because removing a child from a
        // compound can change the order of the others.
        return static_cast<Collider*>(compound->getChildShape(childIndex)->getUserPointer());
    }
    return nullptr;
}

// --- queries ------------------------------------------------------------------------

namespace {

bool passes(const Collider* c, const QueryFilter& f) {
    if (!c) return false;
    // Goes by the flag the collider was built with, which is what the Bullet world holds.
    if (c->state()->trigger && !f.includeTriggers) return false;
    if (f.ignore && isUnder(c->gameObject(), *f.ignore)) return false;
    return true;
}

// Broad test for a whole collision object: a body's object under the ignored one takes all
// its colliders with it.
bool objectPasses(const btCollisionObject* o, const QueryFilter& f) {
    switch (o->getUserIndex()) {
        case kColliderObject:
            return passes(static_cast<const Collider*>(o->getUserPointer()), f);
        case kBodyObject: {
            if (!f.ignore) return true;
            auto* b = static_cast<const Rigidbody*>(o->getUserPointer());
            // A body that passes here may still carry a collider on an ignored child object, so
            // each hit is tested again by passes().
            return !isUnder(b->gameObject(), *f.ignore);
        }
        default:
            return false;
    }
}

// Bullet's default ray against convex shapes misses a few short rays that start just in front
// of a face (one particle step in twenty, measured); the GJK cast does not.
constexpr unsigned kPreciseRays = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;

int childIndexOf(const btCollisionWorld::LocalShapeInfo* info) {
    // For a compound Bullet puts the child's number in this field. For a static mesh it holds a
    // triangle, which colliderOf() does not look at.
    return info ? info->m_triangleIndex : -1;
}

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
    ClosestRay(const btVector3& from, const btVector3& to, const QueryFilter& f)
        : ClosestRayResultCallback(from, to), filter(f) {
        m_flags |= kPreciseRays;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ClosestRayResultCallback::needsCollision(proxy) &&
               objectPasses(static_cast<btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        Collider* c =
            PhysicsWorld::colliderOf(r.m_collisionObject, childIndexOf(r.m_localShapeInfo));
        // Handing back the present fraction leaves the ray as long as it was, so colliders behind
        // the refused one can still be found.
        if (!passes(c, filter)) return m_closestHitFraction;
        collider = c;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
    const QueryFilter& filter;
    Collider* collider = nullptr;
};

struct AllRays : btCollisionWorld::RayResultCallback {
    AllRays(const btVector3& from, const btVector3& to, const QueryFilter& f)
        : from(from), to(to), filter(f) {
        m_flags |= kPreciseRays;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return RayResultCallback::needsCollision(proxy) &&
               objectPasses(static_cast<btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        Collider* c =
            PhysicsWorld::colliderOf(r.m_collisionObject, childIndexOf(r.m_localShapeInfo));
        if (!passes(c, filter)) return m_closestHitFraction;
        // Bullet may give the normal in the object's own axes; only then does it have to be turned
        // into the world's.
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        hits.push_back({c, r.m_hitFraction, fromBt(n.normalized())});
        m_collisionObject = r.m_collisionObject;
        // The fraction stays at its start value, so the ray is not shortened by a hit. A mesh can
        // therefore add more than one hit.
        return m_closestHitFraction;  // keep going
    }
    struct Hit {
        Collider* c;
        float fraction;
        Vec3 normal;
    };
    btVector3 from, to;
    const QueryFilter& filter;
    std::vector<Hit> hits;
};

struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
    ClosestSweep(const btVector3& from, const btVector3& to, const QueryFilter& f,
                 const std::vector<Collider*>& skip)
        : ClosestConvexResultCallback(from, to), filter(f), skip(skip) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ClosestConvexResultCallback::needsCollision(proxy) &&
               objectPasses(static_cast<btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        Collider* c =
            PhysicsWorld::colliderOf(r.m_hitCollisionObject, childIndexOf(r.m_localShapeInfo));
        // Colliders touched at the start are refused like filtered ones, so the sweep goes on to
        // what lies beyond them.
        if (!passes(c, filter) || std::find(skip.begin(), skip.end(), c) != skip.end()) {
            return m_closestHitFraction;
        }
        collider = c;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
    const QueryFilter& filter;
    const std::vector<Collider*>& skip;
    Collider* collider = nullptr;
};

struct Overlaps : btCollisionWorld::ContactResultCallback {
    explicit Overlaps(const QueryFilter& f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ContactResultCallback::needsCollision(proxy) &&
               objectPasses(static_cast<btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // A positive distance means near but not touching.
        if (cp.getDistance() > 0) return 0;
        // The query sphere is one side; the other is what it found.
        bool queryIsFirst = w0->getCollisionObject()->getUserIndex() == kUntagged;
        Collider* c = queryIsFirst ? PhysicsWorld::colliderOf(w1->getCollisionObject(), i1)
                                   : PhysicsWorld::colliderOf(w0->getCollisionObject(), i0);
        // One collider can have several contact points with the sphere, but is listed once.
        if (passes(c, filter) && std::find(found.begin(), found.end(), c) == found.end()) {
            found.push_back(c);
        }
        return 0;
    }
    const QueryFilter& filter;
    std::vector<Collider*> found;
};

RaycastHit makeHit(Collider* c, Vec3 point, Vec3 normal, float distance) {
    RaycastHit h;
    h.collider = c;
    h.rigidbody = c ? c->state()->body : nullptr;
    h.point = point;
    h.normal = normal;
    h.distance = distance;
    return h;
}

}  // namespace

bool PhysicsWorld::raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit& hit,
                           const QueryFilter& filter) {
    Vec3 d = dir.normalized();
    // Refuses a zero direction, and a distance that is zero, negative or NaN; hit is then left as
    // it was.
    if (d.sqrLength() == 0 || !(maxDistance > 0)) return false;
    float len = std::min(maxDistance, kMaxQueryDistance);
    // Takes in colliders added or removed since the last step, but not moves made by code;
    // syncTransforms() does that.
    impl_->syncStructure();
    btVector3 from = toBt(origin), to = toBt(origin + d * len);
    ClosestRay cb(from, to, filter);
    impl_->world->rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.collider) return false;
    hit = makeHit(cb.collider, fromBt(cb.m_hitPointWorld), fromBt(cb.m_hitNormalWorld.normalized()),
                  cb.m_closestHitFraction * len);
    return true;
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec3 origin, Vec3 dir, float maxDistance,
                                                 const QueryFilter& filter) {
    std::vector<RaycastHit> out;
    Vec3 d = dir.normalized();
    if (d.sqrLength() == 0 || !(maxDistance > 0)) return out;
    float len = std::min(maxDistance, kMaxQueryDistance);
    impl_->syncStructure();
    btVector3 from = toBt(origin), to = toBt(origin + d * len);
    AllRays cb(from, to, filter);
    impl_->world->rayTest(from, to, cb);
    // Bullet reports hits in no useful order. The stable sort leaves hits at equal distance in the
    // order they were found.
    std::stable_sort(cb.hits.begin(), cb.hits.end(),
                     [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    for (auto& h : cb.hits)
        out.push_back(makeHit(h.c, origin + d * (h.fraction * len), h.normal, h.fraction * len));
    return out;
}

bool PhysicsWorld::sphereCast(Vec3 origin, float radius, Vec3 dir, RaycastHit& hit,
                              float maxDistance, const QueryFilter& filter) {
    Vec3 d = dir.normalized();
    if (d.sqrLength() == 0 || !(maxDistance > 0) || !(radius > 0)) return false;
    float len = std::min(maxDistance, kMaxQueryDistance);
    // Also brings the structure up to date, so the sweep below needs no sync of its own.
    std::vector<Collider*> atStart = overlapSphere(origin, radius, filter);
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), toBt(origin));
    btTransform to(btQuaternion::getIdentity(), toBt(origin + d * len));
    ClosestSweep cb(from.getOrigin(), to.getOrigin(), filter, atStart);
    impl_->world->convexSweepTest(&sphere, from, to, cb);
    if (!cb.hasHit() || !cb.collider) return false;
    hit = makeHit(cb.collider, fromBt(cb.m_hitPointWorld), fromBt(cb.m_hitNormalWorld.normalized()),
                  cb.m_closestHitFraction * len);
    return true;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(Vec3 centre, float radius,
                                                   const QueryFilter& filter) {
    if (!(radius > 0)) return {};
    impl_->syncStructure();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    // Marks the probe as the query's side for Overlaps. The probe is never added to the world; it
    // lives just for this call.
    probe.setUserIndex(kUntagged);
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
    Overlaps cb(filter);
    impl_->world->contactTest(&probe, cb);
    // Ids give an order that is the same from run to run, unlike the order of Bullet's pairs.
    std::sort(cb.found.begin(), cb.found.end(),
              [](const Collider* a, const Collider* b) { return a->id() < b->id(); });
    // A member of a local object is not moved on return by itself; without this the list would be
    // copied.
    return std::move(cb.found);
}

Vec3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}

void PhysicsWorld::setGravity(Vec3 g) {
    impl_->gravity = g;
    impl_->world->setGravity(toBt(g));
    // The bodies ignore the world's gravity, so each one that uses gravity gets the new value
    // here. Sleeping ones are woken, or they would stay put until something touched them.
    for (Rigidbody* b : impl_->bodies) {
        if (b->state()->rb && b->useGravity) {
            b->state()->rb->setGravity(toBt(g));
            b->state()->rb->activate(true);
        }
    }
}

long PhysicsWorld::stepCount() const {
    return impl_->steps;
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet() {
    // The reference is good only until the world is made anew, which can happen when a component
    // joins an emptied one.
    return *impl_->world;
}

void PhysicsWorld::attach(RaycastVehicle::Impl& v) {
    // A vehicle is listed once, so a rebuild of its body is reported to it once. The list does not
    // own it; detach() has to be called before it goes away.
    if (std::find(impl_->vehicles.begin(), impl_->vehicles.end(), &v) == impl_->vehicles.end()) {
        impl_->vehicles.push_back(&v);
    }
}

void PhysicsWorld::detach(RaycastVehicle::Impl& v) {
    std::erase(impl_->vehicles, &v);
}

const std::vector<RaycastVehicle::Impl*>& PhysicsWorld::vehicles() const {
    return impl_->vehicles;
}

}  // namespace mud
