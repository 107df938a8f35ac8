// The physics world: one Bullet world behind the collider, body and joint components,
// stepped at the fixed rate. Cut into files at its seams:
//
//   physics_world.cpp     the world, its fixed step, registration, gravity, the vehicles
//   physics_sync.cpp      what code changed since the last step, in; the bodies' poses, out
//   physics_shapes.cpp    colliders as Bullet shapes and collision objects
//   physics_bodies.cpp    rigid bodies: compounds, centre of mass, mass and drag settings
//   physics_forces.cpp    velocities, forces, torques and sleep, as the Rigidbody asks
//   physics_joints.cpp    joints as constraints, and their breaking
//   physics_triggers.cpp  trigger overlaps and their enter messages
//   physics_queries.cpp   rays, sphere casts and overlaps
//   physics_internal.h    what they share
//
// This file: the world (made, and made anew once emptied), the step, registration,
// gravity and the step count, the vehicles.

#include "engine/physics/physics_internal.h"

namespace mud {

// --- the world ---------------------------------------------------------------------------

void PhysicsWorld::Impl::makeWorld() {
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
    world->setGravity(toBt(gravity));
    // Every move of a sleeping or static object goes through updateSingleAabb here, so
    // Bullet need not refresh the bounds of all 500 static props every step.
    world->setForceUpdateAllAabbs(false);
    used = false;
}

// A world that emptied after running is made anew, so that a scene built again steps
// exactly as it did the first time (Bullet keeps caches and pair orders otherwise).
void PhysicsWorld::Impl::freshIfEmpty() {
    if (used && colliders.empty() && bodies.empty() && joints.empty() && vehicles.empty()) {
        makeWorld();
        overlaps.clear();
    }
}

PhysicsWorld& PhysicsWorld::get() {
    // Never destroyed: components may be destroyed after other statics at exit.
    static PhysicsWorld* world = new PhysicsWorld();
    return *world;
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

// --- the step ----------------------------------------------------------------------------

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

// --- registration ------------------------------------------------------------------------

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

// --- gravity and the step count ----------------------------------------------------------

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

// --- the vehicles ------------------------------------------------------------------------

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
