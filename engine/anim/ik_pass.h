#pragma once

#include <vector>

#include "engine/core/ref.h"
#include "engine/core/world.h"

namespace mud {

class HumanoidAvatar;

// The inverse-kinematics pass, after the animation system has posed every animator: on each
// object that has an enabled Animator and HumanoidAvatar, every enabled component gets
// onAnimatorIK(0), then the avatar solves the goals they set.
class IKPass : public EngineSystem {
public:
    static IKPass& get();
    void afterUpdate() override;

    void add(HumanoidAvatar& avatar);
    void remove(HumanoidAvatar& avatar);

private:
    std::vector<Ref<HumanoidAvatar>> avatars_;
};

// Registers HumanoidAvatar and adds the IK pass after the animation system (idempotent).
void registerHumanoidTypes();

}  // namespace mud
