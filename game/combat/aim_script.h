#pragma once

#include "engine/core/registry.h"

namespace mud {
class Animator;
}

namespace mud::game {

// Turns the character's right forearm towards a target after animation has posed it, then
// applies a fixed angular correction in the bone's own frame.
class AimScript : public Component {
public:
    static void describe(Schema<AimScript>& s);

    Ref<GameObject> Target;
    Vec3 Offset;  // Euler angles, degrees

    Ref<Animator> anim;     // on this object, found at start
    Ref<GameObject> chest;  // the right lower arm bone, despite the name

    void start() override;
    void lateUpdate() override;

private:
    bool reportedTarget_ = false;
};

}  // namespace mud::game
