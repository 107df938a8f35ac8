// Joints in the physics world (see physics_world.cpp for the whole map):
//
//   constraints   a joint's Bullet constraint, built once both bodies are in the world
//   breaking      joints whose force passed their breakForce, found after each step

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/physics_internal.h"

namespace mud {

namespace {

// Right-handed frame with the given axis as its z column, the axis a Bullet hinge turns about. The
// helper switches to y when z lies within about 26 degrees of x, since crossing nearly parallel
// vectors gives almost nothing to normalise. z = (0, 0, 1) yields the identity. The input must not
// be zero.
btMatrix3x3 basisFromAxis(btVector3 z) {
    z.normalize();
    btVector3 x = std::fabs(z.x()) < 0.9f ? btVector3(1, 0, 0) : btVector3(0, 1, 0);
    btVector3 y = z.cross(x).normalized();
    x = y.cross(z).normalized();
    return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

}  // namespace

// --- constraints -------------------------------------------------------------------------

void PhysicsWorld::Impl::dropConstraint(Joint& j) {
    Joint::State& s = *j.state();
    if (s.constraint) {
        // The world lets go of the constraint before it is deleted, and the feedback is freed last
        // because the constraint points to it. Without a constraint this only clears the remaining
        // fields.
        world->removeConstraint(s.constraint);
        delete s.constraint;
        s.constraint = nullptr;
    }
    delete s.feedback;
    s.feedback = nullptr;
    s.a = s.b = nullptr;
}

void PhysicsWorld::Impl::dropJointsOf(Rigidbody& b) {
    for (Joint* j : joints) {
        Joint::State& s = *j->state();
        if (s.constraint && (s.a == &b || s.b == &b)) {
            dropConstraint(*j);
            // The joint stays in the list and is marked as waiting, so it can be built again
            // against the changed body.
            jointsPending = true;
        }
    }
}

// Builds the joint's constraint once both bodies are in the world; false to try later.
bool PhysicsWorld::Impl::buildJoint(Joint& j) {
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
    // An empty connectedBody normally joins to the world. With lostBody set it does not, and the
    // joint is left without a constraint.
    if (!b && s.lostBody) return true;
    s.lostBody = false;
    if (!a->state()->inWorld || (b && !b->state()->inWorld)) return false;
    // A joint connected to its own body is treated as joined to the world.
    if (b == a) b = nullptr;

    const Transform& t = j.transform();
    btVector3 anchor = toBt(t.transformPoint(j.anchor));
    Vec3 axis = (t.rotation() * j.axis).normalized();
    // basisFromAxis cannot normalise a zero axis, so the object's right is used.
    if (axis.sqrLength() == 0) axis = t.rotation() * Vec3::right();

    btRigidBody& ra = *a->state()->rb;
    btTransform pivot(basisFromAxis(toBt(axis)), anchor);
    // The same world pivot is expressed in each body's frame, so the pose at build time becomes
    // the joint's rest pose. Bullet's frames start at the centre of mass, which is why a rebuilt
    // body needs new constraints.
    btTransform frameA = ra.getWorldTransform().inverse() * pivot;
    btTypedConstraint* c = nullptr;
    if (auto* hinge = dynamic_cast<HingeJoint*>(&j)) {
        btHingeConstraint* h = nullptr;
        if (b) {
            btRigidBody& rbB = *b->state()->rb;
            h = new btHingeConstraint(ra, rbB, frameA, rbB.getWorldTransform().inverse() * pivot);
        } else {
            h = new btHingeConstraint(ra, frameA);
        }
        if (hinge->useLimits) h->setLimit(hinge->minAngle * kDeg2Rad, hinge->maxAngle * kDeg2Rad);
        c = h;
    } else {
        btRigidBody& rbB = b ? *b->state()->rb : btTypedConstraint::getFixedBody();
        c = new btFixedConstraint(ra, rbB, frameA, rbB.getWorldTransform().inverse() * pivot);
    }
    s.feedback = new btJointFeedback();
    c->setJointFeedback(s.feedback);
    c->enableFeedback(true);
    if (std::isfinite(j.breakForce)) {
        // Bullet compares impulses per step, not forces: a breakForce of 500 with a 0.02 s step
        // becomes 10. An infinite breakForce keeps Bullet's default of never breaking.
        c->setBreakingImpulseThreshold(std::max(j.breakForce, 0.0f) * Time::fixedDeltaTime());
    }
    // Bullet's flag has the opposite sense: true turns off collisions between the linked bodies.
    world->addConstraint(c, !j.enableCollision);
    s.constraint = c;
    s.a = a;
    s.b = b;
    return true;
}

// --- breaking ----------------------------------------------------------------------------

std::vector<PhysicsWorld::Impl::BreakEvent> PhysicsWorld::Impl::findBrokenJoints(float dt) {
    std::vector<BreakEvent> broken;
    for (Joint* j : joints) {
        Joint::State& s = *j->state();
        if (!s.constraint) continue;
        float f = s.feedback ? s.feedback->m_appliedForceBodyA.length() : 0.0f;
        // Bullet disables a constraint that passes its threshold, so one still enabled has held
        // and only its force is recorded.
        if (s.constraint->isEnabled()) {
            s.force = f;
            continue;
        }
        // A row reaching the threshold breaks it; the solver caps that row there.
        f = std::max({f, std::fabs(s.constraint->getAppliedImpulse()) / dt, j->breakForce});
        s.force = f;
        s.broken = true;
        // Clears the constraint but not s.force, and leaves the joints list untouched, so the loop
        // can go on.
        dropConstraint(*j);
        broken.push_back({Ref<Joint>(j), f});
    }
    return broken;
}

}  // namespace mud
