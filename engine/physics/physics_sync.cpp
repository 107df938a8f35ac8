// The physics world's sync with the scene (see physics_world.cpp for the whole map):
//
//   structure   colliders, bodies and joints built or rebuilt as they changed
//   moves       collision objects following their objects' writes
//   the step's edges   changes picked up before a step; the bodies' poses written back after

#include "engine/physics/physics_internal.h"

namespace mud {

// --- structure ---------------------------------------------------------------------------

void PhysicsWorld::Impl::syncStructure() {
    if (structureDirty) {
        structureDirty = false;
        for (Collider* c : colliders) {
            Rigidbody* owner = ownerOf(*c);
            if (c->state()->stale || owner != c->state()->body) {
                detach(*c);
                attach(*c, owner);
            }
        }
        for (Rigidbody* b : bodies) {
            if (b->state()->rebuild) rebuildBody(*b);
        }
        jointsPending = true;
    }
    if (jointsPending) {
        jointsPending = false;
        for (Joint* j : joints) {
            Joint::State& s = *j->state();
            if (!s.constraint && !s.broken && !buildJoint(*j)) jointsPending = true;
        }
    }
}

void PhysicsWorld::refresh(Rigidbody& b) {
    impl_->syncStructure();
    impl_->refreshSettings(b);
    impl_->syncStructure();
}

void PhysicsWorld::syncStructure() {
    impl_->syncStructure();
}

// --- moves -------------------------------------------------------------------------------

// Colliders with collision objects of their own follow their objects' writes: only the
// objects written since the last look are visited, not every static prop of the level.
void PhysicsWorld::Impl::followMoves() {
    for (GameObject* o : GameObject::takeFollowedWrites()) {
        for (size_t i = 0; i < o->componentCount(); ++i) {
            auto* c = asComponent<Collider>(o->component(i));
            if (!c) continue;
            Collider::State& s = *c->state();
            if (!s.registered || s.stale || !s.object) continue;
            if (c->transform().version() == s.version) continue;
            if (!(absv(c->transform().lossyScale()) == s.scale) || ownerOf(*c) != s.body) {
                s.stale = true;
                structureDirty = true;
            } else {
                moveOwnObject(*c);
            }
        }
    }
}

// --- the step's edges --------------------------------------------------------------------

// Picks up what code changed since the last step: shapes, moves, bodies' fields.
void PhysicsWorld::Impl::prepare() {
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
    for (Rigidbody* b : bodies) teleportIfMoved(*b);
}

void PhysicsWorld::Impl::writeBack() {
    for (Rigidbody* b : bodies) {
        Rigidbody::State& s = *b->state();
        if (!s.inWorld || b->isKinematic || !s.rb->isActive()) continue;
        const btTransform& w = s.rb->getWorldTransform();
        Quat q = fromBt(w.getRotation());
        b->transform().setPositionAndRotation(fromBt(w.getOrigin()) - q * s.com, q);
    }
    // No code runs inside a step, so every version now is ours.
    for (Rigidbody* b : bodies) b->state()->version = b->transform().version();
    followMoves();  // triggers riding on the bodies
}

void PhysicsWorld::syncTransforms() {
    impl_->prepare();
}

}  // namespace mud
