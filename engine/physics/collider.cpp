/*
 * Ties a collider's enabled life to the physics world, hands out its id and finds the body that
 * moves it. Enabling prepares the shape and then registers it; disabling, destroying and the
 * destructor all unregister, so remove() can be called more than once for one collider.
 */
#include "engine/physics/collider.h"

#include <atomic>

#include "engine/core/object.h"
#include "engine/physics/physics_world.h"

namespace mud {

namespace {
std::atomic<uint64_t> nextColliderId{1};
unsigned gShapeWrites = 0;
}  // namespace

unsigned shapeWrites() {
    return gShapeWrites;
}
void noteShapeWrite() {
    ++gShapeWrites;
}

Collider::Collider() : id_(nextColliderId++), state_(std::make_unique<State>()) {}

// The body runs before members are destroyed, so state_ still exists while the world lets go of
// this collider.
Collider::~Collider() {
    PhysicsWorld::get().remove(*this);
}

void Collider::describe(Schema<Collider>& s) {
    s.field("isTrigger", &Collider::isTrigger);
    s.field("surface", &Collider::surface, Surfaces::names());
}

Surface Collider::surfaceAt(Vec3) const {
    return surface;
}

Rigidbody* Collider::attachedRigidbody() const {
    // The world's record answers while it is current; otherwise the walk up the parents takes the
    // nearest enabled body, passing over disabled ones.
    if (state_->registered && !state_->stale) return state_->body;
    for (const GameObject* o = &gameObject(); o; o = o->parent()) {
        for (Rigidbody* b : o->getComponents<Rigidbody>()) {
            if (b->isActiveAndEnabled()) return b;
        }
    }
    return nullptr;
}

void Collider::onEnable() {
    // Derived data first, so that a terrain's heights can be read as soon as it is live.
    prepareShape();
    PhysicsWorld::get().add(*this);
}

void Collider::onDisable() {
    PhysicsWorld::get().remove(*this);
}
void Collider::onDestroy() {
    PhysicsWorld::get().remove(*this);
}

}  // namespace mud
