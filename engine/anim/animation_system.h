#pragma once

#include <vector>

#include "engine/core/ref.h"
#include "engine/core/world.h"

namespace mud {

class Animator;

// Steps every enabled animator once a frame, after the timed calls, in the order they were
// enabled.
class AnimationSystem : public EngineSystem {
public:
    static AnimationSystem& get();
    void afterUpdate() override;

    void add(Animator& animator);
    void remove(Animator& animator);

private:
    std::vector<Ref<Animator>> animators_;
};

// Registers Animator and adds the animation system to the world (idempotent).
void registerAnimTypes();

}  // namespace mud
