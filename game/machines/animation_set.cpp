/*
 * Alternates the animator's goBack parameter on a timer and sets goUp when a Player enters a
 * trigger tagged pole. The two invoked methods schedule each other, so the cycle runs on after
 * goUp has been set.
 */
#include "game/machines/animation_set.h"

#include "engine/core/log.h"
#include "engine/physics/collider.h"

namespace mud::game {

void AnimationSet::describe(Schema<AnimationSet>& s) {
    s.field("animator", &AnimationSet::animator);
    s.field("time", &AnimationSet::time);
    s.method("goBack", &AnimationSet::goBack);
    s.method("goBackAgain", &AnimationSet::goBackAgain);
}

// With time at 4, goBack turns true at 4 s, false at 8 s and true again at 12 s.
void AnimationSet::start() {
    invoke("goBack", time);
}

void AnimationSet::goBack() {
    setParameter("goBack", true);
    invoke("goBackAgain", time);
}

void AnimationSet::goBackAgain() {
    setParameter("goBack", false);
    invoke("goBack", time);
}

void AnimationSet::onTriggerEnter(Collider& other) {
    const GameObject& entering = other.gameObject();
    Log::info(entering.name());
    if (gameObject().compareTag("pole") && entering.compareTag("Player")) {
        setParameter("goUp", true);
    }
}

void AnimationSet::setParameter(const char* name, bool value) {
    if (animator) {
        animator->setBool(name, value);
    } else {
        unset_.report(*this, "animator");
    }
}

}  // namespace mud::game
