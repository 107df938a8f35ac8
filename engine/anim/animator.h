#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/anim/humanoid.h"
#include "engine/core/registry.h"

namespace mud {

// Plays a state machine of simple motions on an object and the objects below it: keyframed
// clips, spins and moves to a pose, switched by bool parameters (a barrier that rises on
// "goUp", a drill that spins on "isTrue"). The animation system steps every live animator on
// the game clock after the frame's timed calls, so a parameter set by update or by a timed
// call shows in the same frame.
class Animator : public Component {
public:
    static void describe(Schema<Animator>& s);

    AnimatorController controller;
    float speed = 1.0f;  // playback rate of every state; 0 holds the pose

    // An unknown parameter name logs one line naming the object and is otherwise ignored.
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    bool hasParameter(std::string_view name) const;

    // Enters a state at once, as a transition would.
    void play(std::string stateName);
    // The state playing, or "" before the first step.
    const std::string& currentState() const;
    // Seconds played in the current state, speed included.
    float stateTime() const { return time_; }

    // Work that runs after the states have posed the objects, in the order added: the place
    // for rigs that pose bones and solve IK on top of the clips.
    class Pass {
    public:
        virtual ~Pass() = default;
        virtual void apply(Animator& animator, float dt) = 0;
    };
    void addPass(std::unique_ptr<Pass> pass);
    template <class P>
    P* findPass() const {
        for (auto& p : passes_) {
            if (auto* found = dynamic_cast<P*>(p.get())) return found;
        }
        return nullptr;
    }

    // Humanoid rigs: the HumanoidAvatar on this object maps the bones and holds the IK goals
    // that the IK pass solves after onAnimatorIK. Without one, bones read null and goals are
    // dropped.
    HumanoidAvatar* avatar() const { return gameObject().getComponent<HumanoidAvatar>(); }
    bool isHuman() const { return avatar() != nullptr; }
    Transform* getBoneTransform(HumanBodyBones bone) const {
        HumanoidAvatar* a = avatar();
        return a ? a->boneTransform(bone) : nullptr;
    }
    void setIKPositionWeight(AvatarIKGoal goal, float weight) {
        if (HumanoidAvatar* a = avatar()) a->setIKPositionWeight(goal, weight);
    }
    void setIKPosition(AvatarIKGoal goal, Vec3 worldPosition) {
        if (HumanoidAvatar* a = avatar()) a->setIKPosition(goal, worldPosition);
    }

    // Engine side: follow the transitions, then advance the current state by dt seconds.
    void step(float dt);

    void onEnable() override;
    void onDisable() override;

private:
    void prepare() const;
    void enter(int state);
    void followTransitions();
    void pose(float dt);
    bool finished() const;

    mutable std::vector<bool> values_;
    mutable bool prepared_ = false;
    int current_ = -1;
    float time_ = 0;
    Ref<GameObject> driven_;
    Vec3 fromPosition_;
    Quat fromRotation_;
    Vec3 fromScale_;
    std::vector<std::unique_ptr<Pass>> passes_;
};

}  // namespace mud
