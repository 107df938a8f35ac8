/*
 * Registers the joint's fields and ties its life to the physics world: enabling adds it, while
 * disabling, destroying and the destructor each remove it, so removal can run more than once.
 */
#include "engine/physics/joint.h"

#include "engine/physics/physics_world.h"

namespace mud {

Joint::Joint() : state_(std::make_unique<State>()) {}

Joint::~Joint() {
    PhysicsWorld::get().remove(*this);
}

void Joint::describe(Schema<Joint>& s) {
    s.field("connectedBody", &Joint::connectedBody);
    s.field("anchor", &Joint::anchor);
    s.field("axis", &Joint::axis);
    s.field("breakForce", &Joint::breakForce);
    s.field("enableCollision", &Joint::enableCollision);
}

float Joint::currentForce() const {
    return state_->force;
}

void Joint::onEnable() {
    PhysicsWorld::get().add(*this);
}
void Joint::onDisable() {
    PhysicsWorld::get().remove(*this);
}
void Joint::onDestroy() {
    PhysicsWorld::get().remove(*this);
}

}  // namespace mud
