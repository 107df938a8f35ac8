/*
 * Steers the right hand by giving the animator a goal position and weight on each IK callback.
 * start caches the Animator that onAnimatorIK depends on, while the target's position is read
 * afresh every time, so a moving target is followed.
 */
#include "game/combat/ik_handling.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"

namespace mud::game {

void IKHandling::describe(Schema<IKHandling>& s) {
    s.field("IKWeight", &IKHandling::IKWeight);
    s.field("IKTarget", &IKHandling::IKTarget);
}

void IKHandling::start() {
    anim = gameObject().getComponent<Animator>();
    if (!anim) {
        logUnset("anim");
    } else if (!anim->isHuman()) {
        // The IK pass only visits humanoids: this component would never be called.
        Log::error("IKHandling on '" + gameObject().path() +
                   "': its Animator has no HumanoidAvatar, so there is no hand to move");
    }
}

void IKHandling::onAnimatorIK(int /*layer*/) {
    if (!anim) return;
    GameObject* target = IKTarget.get();
    if (!target) {
        // Logs once per gap, not once per callback; the flag is cleared when a target is present,
        // so a later loss is reported again.
        if (!reportedTarget_) logUnset("IKTarget");
        reportedTarget_ = true;
        return;
    }
    reportedTarget_ = false;
    anim->setIKPositionWeight(AvatarIKGoal::RightHand, IKWeight);
    anim->setIKPosition(AvatarIKGoal::RightHand, target->transform().position());
}

}  // namespace mud::game
