/*
 * Finds the right lower arm bone through the animator once at start, then aims it afresh in each
 * late update. A missing animator, bone or target leaves the pose as it was.
 */
#include "game/combat/aim_script.h"

#include "engine/anim/animator.h"

namespace mud::game {

void AimScript::describe(Schema<AimScript>& s) {
    s.field("Target", &AimScript::Target);
    s.field("Offset", &AimScript::Offset);
}

void AimScript::start() {
    anim = gameObject().getComponent<Animator>();
    if (!anim) {
        logUnset("anim");
        return;
    }
    Transform* bone = anim->getBoneTransform(HumanBodyBones::RightLowerArm);
    chest = bone ? &bone->gameObject() : nullptr;
    if (!chest) logUnset("chest");
}

void AimScript::lateUpdate() {
    GameObject* bone = chest.get();
    if (!bone) return;
    GameObject* target = Target.get();
    if (!target) {
        if (!reportedTarget_) logUnset("Target");
        reportedTarget_ = true;
        return;
    }
    // Cleared while a target exists, so losing it later is logged again.
    reportedTarget_ = false;
    Transform& t = bone->transform();
    t.lookAt(target->transform().position(), Vec3::up());
    // Multiplying on the right applies the offset about the bone's own axes; on the left it would
    // turn about world axes.
    t.setRotation(t.rotation() * Quat::euler(Offset));
}

}  // namespace mud::game
