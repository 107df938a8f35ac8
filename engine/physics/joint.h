#pragma once

#include <limits>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/math/vec.h"

namespace mud {

class Rigidbody;

// Base of the joints: ties the rigid body on this object to `connectedBody` (or to the world
// when that is empty) at `anchor`, in the bodies' poses when the joint is made. When the
// force the joint carries exceeds `breakForce`, the joint is removed and the components of
// its object receive onJointBreak(force).
class Joint : public Component {
public:
    struct State;

    Joint();
    ~Joint() override;
    static void describe(Schema<Joint>& s);

    Ref<Rigidbody> connectedBody;
    Vec3 anchor;         // local to this object
    Vec3 axis{1, 0, 0};  // local to this object
    float breakForce = std::numeric_limits<float>::infinity();
    bool enableCollision = false;  // let the two bodies collide with each other

    // Force carried in the last physics step (world units: mass x distance / s^2).
    float currentForce() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    State* state() const { return state_.get(); }

private:
    friend class PhysicsWorld;
    std::unique_ptr<State> state_;
};

}  // namespace mud
