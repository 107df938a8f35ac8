/*
 * Tests two-bone inverse kinematics on a right arm, first by calling the solver directly and then
 * through the animator's per-frame pass. The fixture resets the engine before a test and registers
 * the types it needs; the tests then build a rig from plain named objects, so bones can be found
 * by name. In the pass tests a small component sets the hand goal from its callback, stepping the
 * world runs that callback, and the hand's world position is then compared with the target, the
 * animated pose or a blend of both. Bone lookup and the conditions for the callback are checked
 * too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/humanoid.h"
#include "engine/anim/ik.h"
#include "engine/anim/ik_pass.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "support/near.h"
#include "support/process_state.h"

namespace mud::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kUpper = 0.3f, kLower = 0.25f;

// Sets the right-hand goal from onAnimatorIK and records each call's layer.
class HandReach : public Component {
public:
    // Nothing is described because the tests set the fields directly on the instance.
    static void describe(Schema<HandReach>&) {}
    float weight = 1;
    Vec3 target;
    std::vector<int> layers;
    void onAnimatorIK(int layer) override {
        layers.push_back(layer);
        // The animator is looked up on the component's own object, so the hook needs one there.
        // The copy that a later test puts on the upper arm has none beside it and is expected
        // never to be called.
        auto* anim = gameObject().getComponent<Animator>();
        anim->setIKPositionWeight(AvatarIKGoal::RightHand, weight);
        anim->setIKPosition(AvatarIKGoal::RightHand, target);
    }
};

// A rig from primitives in T-pose: the right arm runs straight along +x from the shoulder
// joint at (0.25, 1.5, 0), forearm 0.3 and hand 0.25 further.
struct Rig {
    GameObject* root = nullptr;
    GameObject* upper = nullptr;
    GameObject* lower = nullptr;
    GameObject* hand = nullptr;
    Animator* anim = nullptr;
    // Stays null when the rig is built without an avatar, so tests that use it must keep the
    // default argument.
    HumanoidAvatar* avatar = nullptr;
};

GameObject* child(GameObject* parent, const char* name, Vec3 local) {
    GameObject* o = World::get().createObject(name, parent);
    o->transform().setLocalPosition(local);
    return o;
}

// Object names matter here, since bones are matched by name. The local offsets add up to the
// shoulder joint: x is 0.15 + 0.1 = 0.25 and y is 1 + 0.2 + 0.2 + 0.1 = 1.5, which puts the hand
// at x = 0.25 + 0.3 + 0.25 = 0.8. Every rig's root has the same name, so tests hold on to the
// returned pointers instead of searching.
Rig buildRig(bool withAvatar = true) {
    Rig r;
    r.root = World::get().createObject("Soldier");
    GameObject* hips = child(r.root, "Hips", {0, 1, 0});
    GameObject* spine = child(hips, "Spine", {0, 0.2f, 0});
    GameObject* chest = child(spine, "Chest", {0, 0.2f, 0});
    GameObject* shoulder = child(chest, "RightShoulder", {0.15f, 0.1f, 0});
    r.upper = child(shoulder, "RightUpperArm", {0.1f, 0, 0});
    r.lower = child(r.upper, "RightLowerArm", {kUpper, 0, 0});
    r.hand = child(r.lower, "RightHand", {kLower, 0, 0});
    r.anim = &r.root->addComponent<Animator>();
    if (withAvatar) r.avatar = &r.root->addComponent<HumanoidAvatar>();
    return r;
}

class AnimIK : public ::testing::Test {
protected:
    void SetUp() override {
        resetEngine();
        registerHumanoidTypes();
        Registry::get().add<HandReach>("HandReach");
    }
    void TearDown() override { World::get().reset(); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) World::get().frame(kDt);
    }
    static Vec3 pos(GameObject* o) { return o->transform().position(); }
};

TEST_F(AnimIK, BonesAreTheObjectsBelowNamedAfterThemUnlessTheAvatarSaysOtherwise) {
    Rig r = buildRig();
    GameObject* wrist = child(r.lower, "Wrist", {0.2f, 0, 0});
    // The first entry redirects a bone to another object. The other three are expected to give one
    // message each: one has no equals sign, one has nothing after it, and one pairs two names that
    // the rig does not have.
    r.avatar->boneNames = {"RightHand=Wrist", "Elbow=Joint", "LeftHand", "Head="};
    r.avatar->rebind();
    EXPECT_EQ(Log::countContaining("HumanoidAvatar on 'Soldier'"), 3u);
    EXPECT_EQ(r.anim->getBoneTransform(HumanBodyBones::RightLowerArm), &r.lower->transform());
    EXPECT_EQ(r.anim->getBoneTransform(HumanBodyBones::RightHand), &wrist->transform());
    EXPECT_EQ(r.anim->getBoneTransform(HumanBodyBones::Chest)->gameObject().name(), "Chest");
    // The rig has no left leg, and Count is the end marker of the enum, not a bone; both must come
    // back as null.
    EXPECT_EQ(r.anim->getBoneTransform(HumanBodyBones::LeftFoot), nullptr);
    EXPECT_EQ(r.anim->getBoneTransform(HumanBodyBones::Count), nullptr);

    Rig plain = buildRig(false);
    EXPECT_FALSE(plain.anim->isHuman());
    EXPECT_EQ(plain.anim->getBoneTransform(HumanBodyBones::RightLowerArm), nullptr);
}

TEST_F(AnimIK, TwoBonesReachWhatTheyCanAndPointAtWhatTheyCannot) {
    struct Case {
        const char* name;
        Vec3 elbowEuler;  // the forearm's starting bend
        Vec3 target;
        // A value of -1 means that the hand must land on the target itself. The two real distances
        // are the limits of the arm: 0.3 + 0.25 = 0.55 at full stretch and 0.3 - 0.25 = 0.05 when
        // folded.
        float reach;  // where the hand ends, as a distance from the shoulder joint
    };
    const Vec3 shoulder{0.25f, 1.5f, 0};
    const Case cases[] = {
        {"straight arm, target in reach", {}, {0.55f, 1.2f, 0.2f}, -1},
        {"straight arm, target nearly at full stretch", {}, {0.25f, 1.5f, 0.549f}, -1},
        {"bent arm, target behind", {0, 60, 0}, {0.05f, 1.6f, -0.3f}, -1},
        {"bent arm, target along the arm", {0, 0, 40}, {0.6f, 1.5f, 0}, -1},
        {"out of reach: the arm points straight at it", {0, 30, 0}, {2, 1, 1}, kUpper + kLower},
        {"too near: as close as the fold allows",
         {0, 90, 0},
         {0.26f, 1.5f, 0.01f},
         kUpper - kLower},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r = buildRig();
        r.lower->transform().setLocalEulerAngles(c.elbowEuler);
        // Saved before solving, because the solver may turn the upper and lower arm but must leave
        // the hand's own local rotation as it was.
        const Quat handLocal = r.hand->transform().localRotation();
        solveTwoBoneIK(r.upper->transform(), r.lower->transform(), r.hand->transform(), c.target);

        EXPECT_TRUE(vecNear(pos(r.upper), shoulder, 1e-5f));
        // Bone lengths are measured again after the solve: the hand has to arrive by rotation
        // alone, not by stretching or shifting a joint.
        EXPECT_NEAR(distance(pos(r.upper), pos(r.lower)), kUpper, 1e-4f);
        EXPECT_NEAR(distance(pos(r.lower), pos(r.hand)), kLower, 1e-4f);
        EXPECT_TRUE(quatNear(r.hand->transform().localRotation(), handLocal, 1e-3f));
        // For an unreachable target the hand belongs on the line from shoulder to target at the
        // limit distance. The far target is about 2.08 away, so the hand stops at 0.55; the near
        // one is about 0.014 away, so it stays at 0.05.
        const Vec3 expected =
            c.reach < 0 ? c.target : shoulder + (c.target - shoulder).normalized() * c.reach;
        EXPECT_TRUE(vecNear(pos(r.hand), expected, 1e-3f));
        // The next case builds a rig with the same names, so this one is destroyed and a frame is
        // run before going on.
        destroy(r.root);
        frames(1);
    }
}

TEST_F(AnimIK, AStraightArmBendsItsElbowTowardsThePole) {
    Rig r = buildRig();
    const Vec3 target{0.6f, 1.5f, 0.1f};
    solveTwoBoneIK(r.upper->transform(), r.lower->transform(), r.hand->transform(), target);
    const Vec3 a = pos(r.upper);
    const Vec3 axis = (target - a).normalized();
    const Vec3 elbow = pos(r.lower) - a;
    // Taking away the part of the elbow vector that runs along the shoulder-to-target axis leaves
    // its sideways bend. The target is about 0.364 away, so with sides of 0.3 and 0.25 the elbow
    // stands about 0.2 off the line, and the check wants that bend to point down.
    const Vec3 offLine = elbow - axis * dot(elbow, axis);
    EXPECT_GT(dot(offLine, {0, -1, 0}), 0.05f);
}

TEST_F(AnimIK, TheGoalWeightBlendsAnimationAndTargetWithoutFeedingOnItself) {
    struct Case {
        float weight;
        Vec3 hand;
    };
    const Vec3 animated{0.8f, 1.5f, 0};  // the T-pose
    const Vec3 target{0.5f, 1.2f, 0.25f};
    const Case cases[] = {
        {0, animated},
        {1, target},
        {0.5f, lerp(animated, target, 0.5f)},
        {0, animated},  // and back to animation once the goal lets go
    };
    // One rig serves all the cases in order, so the last one starts from a pose that IK has
    // already moved and shows whether anything of it remains.
    Rig r = buildRig();
    auto& reach = r.root->addComponent<HandReach>();
    reach.target = target;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "weight " << c.weight);
        reach.weight = c.weight;
        // Several frames run at the same weight to catch a blend that starts from its own last
        // result. At 0.5 the hand must stay at (0.65, 1.35, 0.125); fed back, it would creep
        // closer to the target with every frame.
        for (int i = 0; i < 4; ++i) {
            frames(1);
            EXPECT_TRUE(vecNear(pos(r.hand), c.hand, 1e-3f)) << "frame " << i;
        }
    }
}

TEST_F(AnimIK, IKRunsOnTopOfWhatTheClipsPose) {
    Rig r = buildRig();
    AnimatorState bent;
    bent.name = "Bent";
    bent.target = "Hips/Spine/Chest/RightShoulder/RightUpperArm/RightLowerArm";
    bent.motion.kind = AnimatorMotion::Kind::Clip;
    // Both keys hold the same 45 degree bend, so the expected pose does not depend on the clip's
    // time.
    bent.motion.euler = {{0, {0, 0, 45}}, {1, {0, 0, 45}}};
    bent.motion.loop = true;
    r.anim->controller.states = {bent};
    auto& reach = r.root->addComponent<HandReach>();
    reach.target = {0.45f, 1.3f, 0.3f};
    frames(3);
    EXPECT_TRUE(vecNear(pos(r.hand), reach.target, 1e-3f));

    reach.weight = 0;
    frames(1);
    // With the goal released, the forearm must show the clip's bend again: from the elbow at x =
    // 0.55 the hand goes 0.25 along a 45 degree line, to about (0.727, 1.677, 0).
    const Vec3 clipHand =
        pos(r.upper) + Vec3{kUpper, 0, 0} + Quat::euler(0, 0, 45) * Vec3{kLower, 0, 0};
    EXPECT_TRUE(vecNear(pos(r.hand), clipHand, 1e-3f));
}

TEST_F(AnimIK, OnlyEnabledComponentsOfAnimatedHumanoidsAreCalled) {
    Rig r = buildRig();
    auto& onRig = r.root->addComponent<HandReach>();
    auto& disabled = r.root->addComponent<HandReach>();
    disabled.setEnabled(false);
    auto& elsewhere = r.upper->addComponent<HandReach>();
    Rig plain = buildRig(false);
    auto& notHuman = plain.root->addComponent<HandReach>();

    frames(2);
    // Two frames give two calls, both for layer 0.
    EXPECT_EQ(onRig.layers, (std::vector<int>{0, 0}));
    EXPECT_TRUE(disabled.layers.empty());
    EXPECT_TRUE(elsewhere.layers.empty()) << "only the animator's own object";
    EXPECT_TRUE(notHuman.layers.empty());

    r.anim->setEnabled(false);
    frames(2);
    EXPECT_EQ(onRig.layers.size(), 2u) << "no pass without a running animator";
    r.anim->setEnabled(true);
    // The animator is running again here, so the unchanged count of 2 comes from the disabled
    // avatar alone.
    r.avatar->setEnabled(false);
    frames(1);
    EXPECT_EQ(onRig.layers.size(), 2u);
}

TEST_F(AnimIK, AChainWithMissingBonesIsReportedOnceAndSkipped) {
    Rig r = buildRig();
    // Bones are matched by name, so renaming the hand and rebinding leaves the chain without its
    // last bone.
    r.hand->setName("Palm");
    r.avatar->rebind();
    auto& reach = r.root->addComponent<HandReach>();
    reach.target = {0.5f, 1.2f, 0.2f};
    frames(5);
    EXPECT_EQ(Log::countContaining("chain for the RightHand goal"), 1u);
    // The tolerance is zero: a skipped chain must not touch the upper arm at all, not even by
    // rounding.
    EXPECT_TRUE(quatNear(r.upper->transform().localRotation(), Quat::identity(), 0));
}

}  // namespace
}  // namespace mud::test
