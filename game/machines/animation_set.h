#pragma once

#include "engine/anim/animator.h"
#include "engine/core/registry.h"
#include "game/machines/unset_log.h"

namespace mud::game {

// A barrier pole: swings to and fro on a fixed cycle, and rises for good when the player's
// vehicle drives into its trigger.
class AnimationSet : public Component {
public:
    static void describe(Schema<AnimationSet>& s);

    Ref<Animator> animator;  // with bool parameters "goUp" and "goBack"
    float time = 4.0f;       // seconds between the steps of the to-and-fro cycle

    void goBack();
    void goBackAgain();

    void start() override;
    void onTriggerEnter(Collider& other) override;

private:
    void setParameter(const char* name, bool value);
    UnsetLog unset_;
};

}  // namespace mud::game
