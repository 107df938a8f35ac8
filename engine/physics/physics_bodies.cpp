// Rigid bodies in the physics world (see physics_world.cpp for the whole map):
//
//   building   a body's compound of its solid colliders, about its centre of mass
//   settings   mass, drag, gravity and the kinematic flag, applied as they change
//   moves      a body that code moved is placed there before the step

#include "engine/physics/physics_internal.h"

namespace mud {

namespace {

// Per-second drag as the per-second damping factor Bullet applies as (1 - d)^dt.
float dampingFromDrag(float drag) {
    // Bullet multiplies velocity by (1 - d)^dt, so d = 1 - e^-drag leaves e^(-drag * dt) whatever
    // the step length. Drag 1 gives d = 0.632, and after one second 0.368 of the speed is left.
    // Negative drag counts as none.
    return std::clamp(1.0f - std::exp(-std::max(drag, 0.0f)), 0.0f, 1.0f);
}

// Volumes serve only as weights for the automatic centre of mass; they never change the body's
// mass. The 1e-6 floor gives a flat or empty shape some weight, so the total rebuildBody divides
// by is above zero once there is one solid. A box of size (2, 1, 1) scaled by (1, 3, 1) weighs 6.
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
            // The height includes both caps, so the cylinder part is what is left between them:
            // height 2 and radius 0.5 give h = 1 and a volume of about 1.31. A capsule shorter
            // than its two caps counts as a sphere.
            float h = std::max(0.0f, d.height * maxComponent(s) - 2 * r);
            return std::max(kPi * r * r * (h + 4.0f / 3.0f * r), 1e-6f);
        }
        default: {
            // Hulls and meshes are weighed by their bounding box, which overstates any shape that
            // does not fill it.
            if (!d.vertices || d.vertices->empty()) return 1e-6f;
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

// Middle of the bounding box rather than the mean of the vertices, so a finely divided side does
// not pull the centre towards it. Other kinds are centred on their own origin and give zero.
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
    return {};
}

}  // namespace

// --- building ----------------------------------------------------------------------------

btVector3 PhysicsWorld::Impl::inertiaFor(const Rigidbody& b) const {
    // Reads the compound, so a rebuilt body needs its new one in place before applySettings gets
    // here. The mass has the same floor as in applySettings, which keeps mass and inertia
    // consistent.
    const Rigidbody::State& s = *b.state();
    float mass = std::max(b.mass, 1e-4f);
    if (s.compound && s.compound->getNumChildShapes() > 0) {
        btVector3 inertia;
        s.compound->calculateLocalInertia(mass, inertia);
        return inertia;
    }
    return btVector3(1, 1, 1) * (0.1f * mass);  // a half-unit sphere
}

// Frame of the Bullet body: the object's frame moved to the centre of mass.
btTransform PhysicsWorld::Impl::bodyTransform(const Rigidbody& b) const {
    // com is kept in the object's rotated axes with scale already worked in, so it is only rotated
    // here, not scaled again.
    const Transform& t = b.transform();
    Quat q = t.rotation();
    return toBt(t.position() + q * b.state()->com, q);
}

// Gathers the solids in the body's frame, finds the centre of mass, then swaps the compound while
// the body is out of the world. The btRigidBody itself is kept; only its shape, pose and settings
// are replaced.
void PhysicsWorld::Impl::rebuildBody(Rigidbody& b) {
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
        // Child poses are taken relative to the body's position and rotation only. Scale is
        // already contained in the transformed point, because a Bullet frame cannot carry it.
        Child ch{c, inv * (ct.transformPoint(cs.offset) - p), inv * ct.rotation(),
                 volumeOf(cs.desc, cs.scale)};
        total += ch.volume;
        weighted += (ch.pos + ch.rot * scale(centroidOf(cs.desc), cs.scale)) * ch.volume;
        children.push_back(ch);
    }
    if (b.automaticCenterOfMass) {
        // The volume-weighted mean of the child centroids: volumes 1 and 2 centred at x = 0 and x
        // = 3 put it at x = 2. Without solids it is the object's origin.
        s.com = total > 0 ? weighted / total : Vec3{};
    } else {
        s.com = inv * (t.transformPoint(b.centerOfMass) - p);
    }

    // Joints go first: their constraints point at this body and their frames were measured from
    // the old centre of mass. The body must then leave the world before its compound is deleted,
    // since the world still uses that shape. Deleting the compound leaves the child shapes alive,
    // as Bullet's compound does not own them.
    dropJointsOf(b);
    removeFromWorld(b);
    delete s.compound;
    s.compound = new btCompoundShape(true, static_cast<int>(children.size()));
    for (const Child& ch : children) {
        // Bullet takes a body's origin as its centre of mass, so each child is shifted back by com
        // to stay where it was in the world.
        s.compound->addChildShape(toBt(ch.pos - s.com, ch.rot), ch.c->state()->shape);
    }
    s.rb->setCollisionShape(s.compound);
    btTransform bt = toBt(p + q * s.com, q);
    s.rb->setWorldTransform(bt);
    // Both poses are set alike so the jump to a new centre is not interpolated as motion.
    s.rb->setInterpolationWorldTransform(bt);
    // Needs the new compound for the inertia, and must precede addToWorld, which relies on the
    // gravity flag set there.
    applySettings(b);
    addToWorld(b);
    // Marks the current transform as applied, so teleportIfMoved does not treat it as a move.
    s.version = t.version();
    for (RaycastVehicle::Impl* v : vehicles) {
        if (vehicleBody(*v) == &b) vehicleBodyRebuilt(*v);
    }
}

// --- settings ----------------------------------------------------------------------------

void PhysicsWorld::Impl::applySettings(Rigidbody& b) {
    Rigidbody::State& s = *b.state();
    btRigidBody& rb = *s.rb;
    // These copies are what refreshSettings compares with, so a new setting needs a copy here and
    // a comparison there.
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
        // Bullet derives a kinematic body's velocity from the difference between these two poses;
        // making them equal starts it at rest.
        rb.setInterpolationWorldTransform(rb.getWorldTransform());
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        rb.setCollisionFlags(rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                        btCollisionObject::CF_STATIC_OBJECT));
        // Zero mass would make the body static for Bullet, hence the floor.
        rb.setMassProps(std::max(b.mass, 1e-4f), inertiaFor(b));
        rb.updateInertiaTensor();
        // The state is forced because Bullet's ordinary setter cannot leave DISABLE_DEACTIVATION,
        // which a formerly kinematic body still has.
        rb.forceActivationState(s.neverSleep ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        rb.activate(true);
    }
    // A zero factor stops torques and contacts from turning the body but leaves existing spin
    // alone, so that is cleared separately.
    rb.setAngularFactor(b.freezeRotation ? 0.0f : 1.0f);
    if (b.freezeRotation) rb.setAngularVelocity(btVector3(0, 0, 0));
    rb.setDamping(dampingFromDrag(b.drag), dampingFromDrag(b.angularDrag));
    // Without this flag, adding the body to the world would overwrite its gravity with the
    // world's, and useGravity = false would be lost.
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Has to follow setMassProps: Bullet stores gravity as a force worked out from the current
    // mass.
    rb.setGravity(b.useGravity ? toBt(gravity) : btVector3(0, 0, 0));
}

// Field changes since the last step. Mass and centre of mass reshape the body; the
// kinematic flag needs the body out of the world and back (Bullet keeps a body made
// kinematic or static from moving otherwise); the rest applies in place.
void PhysicsWorld::Impl::refreshSettings(Rigidbody& b) {
    Rigidbody::State& s = *b.state();
    if (!s.registered) return;
    bool reshape = b.mass != s.mass || b.automaticCenterOfMass != s.automaticCenterOfMass ||
                   (!b.automaticCenterOfMass && !(b.centerOfMass == s.centerOfMass));
    if (reshape) {
        // Only flagged here. The other changed fields can wait too, because rebuildBody applies
        // every setting.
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

// Bullet fixes the group and mask when a body is added, so a change of isKinematic takes effect
// only by removing and adding it again.
void PhysicsWorld::Impl::addToWorld(Rigidbody& b) {
    Rigidbody::State& s = *b.state();
    if (b.isKinematic) {
        world->addRigidBody(s.rb, group::kKinematic, mask::kKinematic);
    } else {
        world->addRigidBody(s.rb, group::kDynamic, mask::kDynamic);
    }
    s.inWorld = true;
}

void PhysicsWorld::Impl::removeFromWorld(Rigidbody& b) {
    Rigidbody::State& s = *b.state();
    if (s.inWorld) world->removeRigidBody(s.rb);
    s.inWorld = false;
}

// --- moves -------------------------------------------------------------------------------

void PhysicsWorld::Impl::teleportIfMoved(Rigidbody& b) {
    Rigidbody::State& s = *b.state();
    // A body outside the world keeps its old version, so the move is not marked as applied before
    // it has been.
    if (!s.inWorld || b.transform().version() == s.version) return;
    s.version = b.transform().version();
    btTransform bt = bodyTransform(b);
    s.rb->setWorldTransform(bt);
    // A kinematic body keeps its previous pose as the interpolation pose, from which
    // Bullet derives the velocity it pushes with.
    if (!b.isKinematic) s.rb->setInterpolationWorldTransform(bt);
    // Refreshes the broad-phase box at once, so queries made before the next step find the body at
    // its new place.
    world->updateSingleAabb(s.rb);
    s.rb->activate(true);
}

}  // namespace mud
