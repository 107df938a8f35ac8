#pragma once

#include "engine/core/registry.h"

namespace mud {
class Animator;
}

namespace mud::game {

// Pulls the character's right hand towards a target point through the animator's
// inverse kinematics; the hand's rotation stays with animation.
class IKHandling : public Component {
public:
    static void describe(Schema<IKHandling>& s);

    Ref<Animator> anim;  // on this object, found at start
    float IKWeight = 1;  // 0: animation only, 1: the goal is reached
    Ref<GameObject> IKTarget;

    void start() override;
    void onAnimatorIK(int layer) override;

private:
    bool reportedTarget_ = false;
};

}  // namespace mud::game
