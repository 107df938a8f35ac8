/*
 * Keeps the list of enabled animators and steps them once a frame with the game clock's delta.
 * Animators add and remove themselves as they are enabled and disabled, and registration hooks the
 * system into the world so that afterUpdate runs.
 */
#include "engine/anim/animation_system.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"

namespace mud {

AnimationSystem& AnimationSystem::get() {
    static AnimationSystem system;
    return system;
}

void AnimationSystem::add(Animator& animator) {
    if (std::none_of(animators_.begin(), animators_.end(),
                     [&](const Ref<Animator>& a) { return a.get() == &animator; })) {
        animators_.emplace_back(&animator);
    }
}

void AnimationSystem::remove(Animator& animator) {
    std::erase_if(animators_, [&](const Ref<Animator>& a) { return a.get() == &animator; });
}

void AnimationSystem::afterUpdate() {
    std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
    // A pass may enable or disable animators; step the ones live when the frame got here.
    const std::vector<Ref<Animator>> now = animators_;
    const float dt = Time::deltaTime();
    for (const Ref<Animator>& a : now) {
        // Tested again here, since an earlier step in this loop may have destroyed or disabled it.
        if (a && a->isActiveAndEnabled()) a->step(dt);
    }
}

void registerAnimTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    Registry::get().add<Animator>("Animator");
    World::get().addSystem(&AnimationSystem::get());
}

}  // namespace mud
