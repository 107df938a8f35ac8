/*
 * Runs the IK step after the update for enabled avatars whose object also has an active Animator.
 * Avatars add and remove themselves as they are enabled and disabled, and afterUpdate takes them
 * one by one through undo, onAnimatorIK callbacks and solve, in that order.
 */
#include "engine/anim/ik_pass.h"

#include <algorithm>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/anim/humanoid.h"
#include "engine/core/registry.h"

namespace mud {

IKPass& IKPass::get() {
    static IKPass pass;
    return pass;
}

void IKPass::add(HumanoidAvatar& avatar) {
    if (std::none_of(avatars_.begin(), avatars_.end(),
                     [&](const Ref<HumanoidAvatar>& a) { return a.get() == &avatar; })) {
        avatars_.emplace_back(&avatar);
    }
}

void IKPass::remove(HumanoidAvatar& avatar) {
    std::erase_if(avatars_, [&](const Ref<HumanoidAvatar>& a) { return a.get() == &avatar; });
}

void IKPass::afterUpdate() {
    std::erase_if(avatars_, [](const Ref<HumanoidAvatar>& a) { return !a; });
    // Iterates a copy, because a callback that enables or disables an avatar changes avatars_
    // through add or remove.
    const std::vector<Ref<HumanoidAvatar>> now = avatars_;
    for (const Ref<HumanoidAvatar>& ref : now) {
        HumanoidAvatar* avatar = ref.get();
        if (!avatar || !avatar->isActiveAndEnabled()) continue;
        GameObject& object = avatar->gameObject();
        const Animator* animator = object.getComponent<Animator>();
        if (!animator || !animator->isActiveAndEnabled()) continue;

        avatar->beginIKPass();
        // Components added by a callback wait for the next pass.
        const size_t count = object.componentCount();
        for (size_t i = 0; i < count; ++i) {
            Component* c = object.component(i);
            if (c->isActiveAndEnabled()) c->onAnimatorIK(0);
        }
        // Tests the Ref again because a callback may have destroyed the avatar since the raw
        // pointer was taken.
        if (ref) avatar->solveIK();
    }
}

void registerHumanoidTypes() {
    // Repeated calls do nothing, so the pass is added to the world once.
    static bool done = false;
    if (done) return;
    done = true;
    registerAnimTypes();  // the pass must follow the posing
    Registry::get().add<HumanoidAvatar>("HumanoidAvatar");
    World::get().addSystem(&IKPass::get());
}

}  // namespace mud
