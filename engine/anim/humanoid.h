#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/registry.h"

namespace mud {

enum class HumanBodyBones {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    LeftShoulder,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightShoulder,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    Count
};
// "RightLowerArm": the name a bone's object has unless the avatar maps it otherwise.
std::string_view boneName(HumanBodyBones bone);
bool boneFromName(std::string_view name, HumanBodyBones& out);

// Ends of the two-bone chains that inverse kinematics can pull to a position.
enum class AvatarIKGoal { LeftFoot, RightFoot, LeftHand, RightHand, Count };

// The humanoid rig of the Animator on the same object: which objects below it are its bones,
// and the IK goals that the IK pass solves after the object's components have had
// onAnimatorIK. Goals last one pass: they are set again in every onAnimatorIK.
class HumanoidAvatar : public Component {
public:
    static void describe(Schema<HumanoidAvatar>& s);

    // A bone's object is the first one below this object named after the bone, unless an
    // entry "Bone=ObjectName" here names another ("RightHand=Wrist_R").
    std::vector<std::string> boneNames;

    Transform* boneTransform(HumanBodyBones bone);
    // Maps the bones again, after the objects below have changed.
    void rebind();

    void setIKPositionWeight(AvatarIKGoal goal, float weight);  // clamped to [0, 1]
    float getIKPositionWeight(AvatarIKGoal goal) const;
    void setIKPosition(AvatarIKGoal goal, Vec3 worldPosition);
    Vec3 getIKPosition(AvatarIKGoal goal) const;

    void onEnable() override;
    void onDisable() override;

    // The IK pass: before onAnimatorIK, undo what the last solve wrote where animation has not
    // posed the bone since (so IK never feeds on its own output) and clear the goals; after
    // it, solve every goal with a weight above 0.
    void beginIKPass();
    void solveIK();

private:
    struct Goal {
        float weight = 0;
        Vec3 position;
    };
    struct Written {
        Ref<GameObject> bone;
        Quat animated;  // local rotation before the solve
        Quat solved;    // local rotation the solve left
    };
    void bindIfNeeded();
    void solve(AvatarIKGoal goal);
    void remember(GameObject& bone, Quat animated);

    static constexpr size_t kBones = static_cast<size_t>(HumanBodyBones::Count);
    static constexpr size_t kGoals = static_cast<size_t>(AvatarIKGoal::Count);
    bool bound_ = false;
    std::array<Ref<GameObject>, kBones> bones_;
    std::array<Goal, kGoals> goals_;
    std::array<bool, kGoals> reportedChain_{};
    std::vector<Written> written_;
};

}  // namespace mud
