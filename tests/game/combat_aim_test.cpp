/*
 * Loads the CombatSoldier scene and steps whole frames to check two scripts that work on the same
 * right arm. AimScript turns the lower arm so that its forward axis points at Target, and
 * IKHandling draws the hand to Grip by a weight. Both act on top of the pose the animation gives,
 * so the tests set fields or move objects first, step frames, and only then read transforms. The
 * pointers fetched in SetUp belong to the World and are of no use after TearDown empties it.
 */
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "game/combat/aim_script.h"
#include "game/combat/ik_handling.h"
#include "support/near.h"
#include "support/process_state.h"

namespace mud::test {
namespace {

using game::AimScript;
using game::IKHandling;
constexpr float kDt = 1.0f / 60.0f;
constexpr const char* kArm = "Soldier/Hips/Spine/Chest/RightShoulder/RightUpperArm";

// The CombatSoldier fixture: aiming at "Target", gripping "Grip" at weight 0.
class Aim : public ::testing::Test {
protected:
    // A failed load returns from SetUp at the ASSERT, before the lookups, and gtest then skips the
    // test body, so no test runs with null pointers.
    void SetUp() override {
        resetEngine();
        ASSERT_EQ(SceneManager::loadNow("CombatSoldier"), "");
        World& w = World::get();
        aim = w.find("Soldier")->getComponent<AimScript>();
        grip = w.find("Soldier")->getComponent<IKHandling>();
        forearm = w.find(std::string(kArm) + "/RightLowerArm");
        hand = w.find(std::string(kArm) + "/RightLowerArm/RightHand");
        target = w.find("Target");
    }
    void TearDown() override { World::get().reset(); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) World::get().frame(kDt);
    }
    // Measured from where the forearm is now, so it must be called again after each frame or move
    // of the target.
    Vec3 toTarget() const {
        return (target->transform().position() - forearm->transform().position()).normalized();
    }
    AimScript* aim = nullptr;
    IKHandling* grip = nullptr;
    GameObject* forearm = nullptr;
    GameObject* hand = nullptr;
    GameObject* target = nullptr;
};

TEST_F(Aim, TheForearmPointsAtTheTargetAfterAnimationPosedIt) {
    frames(1);
    EXPECT_EQ(aim->chest.get(), forearm) << "the right lower arm, not the chest";
    EXPECT_TRUE(vecNear(forearm->transform().forward(), toTarget(), 1e-4f));

    target->transform().setPosition({-4, 0.5f, 2});
    frames(1);
    EXPECT_TRUE(vecNear(forearm->transform().forward(), toTarget(), 1e-4f));
}

TEST_F(Aim, TheOffsetTurnsTheAimedBoneInItsOwnFrame) {
    // Each offset is checked after three frames. If {0, 90, 0} were applied on top of the previous
    // frame's result, the turn would reach 270 degrees instead of 90.
    const Vec3 offsets[] = {{0, 0, 0}, {0, 90, 0}, {30, 0, 15}, {-10, 200, 0}};
    for (Vec3 offset : offsets) {
        SCOPED_TRACE(testing::Message() << offset.x << ", " << offset.y << ", " << offset.z);
        aim->Offset = offset;
        frames(3);  // the same every frame: it does not add up
        const Quat aimed = Quat::lookRotation(toTarget(), Vec3::up());
        EXPECT_TRUE(quatNear(forearm->transform().rotation(), aimed * Quat::euler(offset), 0.05f));
    }
}

TEST_F(Aim, TheGripWeightTakesTheHandFromAnimationToTheTarget) {
    // With AimScript on, the lower arm would turn toward Target and carry the hand along, hiding
    // what the grip alone does.
    aim->setEnabled(false);
    GameObject* gripPoint = World::get().find("Grip");
    const Vec3 elbow{0.55f, 1.5f, 0};
    // The clip turns the forearm 30 degrees down about z, so the hand hangs 0.25 from the elbow at
    // about {0.767, 1.375, 0}.
    const Vec3 animated = elbow + Quat::euler(0, 0, -30) * Vec3{0.25f, 0, 0};
    struct Case {
        const char* name;
        float weight;
        Vec3 at;
        Vec3 hand;
    };
    // Upper arm 0.30 (from x 0.25 to the elbow at 0.55) plus forearm 0.25 gives the reach of 0.55.
    // The near grip is about 0.44 from the shoulder and can be met; the far one is about 3.5 away,
    // so the arm ends stretched straight toward it.
    const Vec3 shoulder{0.25f, 1.5f, 0};
    const Vec3 far{3, 0.5f, 2};
    const Case cases[] = {
        {"weight 0: animation only", 0, {0.45f, 1.25f, 0.3f}, animated},
        {"weight 1: on the target", 1, {0.45f, 1.25f, 0.3f}, {0.45f, 1.25f, 0.3f}},
        {"weight 1, out of reach: as far as the arm goes", 1, far,
         shoulder + (far - shoulder).normalized() * 0.55f},
        {"back to 0", 0, far, animated},
    };
    // The cases share one soldier and run in order; the last one shows that weight 0 gives the
    // hand back to the animation after a full grip.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grip->IKWeight = c.weight;
        gripPoint->transform().setPosition(c.at);
        frames(2);
        EXPECT_TRUE(vecNear(hand->transform().position(), c.hand, 1e-3f));
    }
}

TEST_F(Aim, MissingPiecesAreReportedOnceAndNothingMoves) {
    World& w = World::get();
    GameObject* bare = w.createObject("Bare");
    bare->addComponent<AimScript>();
    bare->addComponent<IKHandling>();
    // Unlike Bare, Puppet has an Animator but no avatar, so its scripts get past the first check
    // and report the next missing piece.
    GameObject* puppet = w.createObject("Puppet");
    puppet->addComponent<Animator>();
    puppet->addComponent<AimScript>();
    puppet->addComponent<IKHandling>();
    aim->Target = nullptr;
    grip->IKTarget = nullptr;
    // At full weight only the missing target can keep the grip from moving the arm.
    grip->IKWeight = 1;
    frames(10);
    EXPECT_EQ(Log::countContaining("AimScript.anim is not set"), 1u);
    EXPECT_EQ(Log::countContaining("IKHandling.anim is not set"), 1u);
    EXPECT_EQ(Log::countContaining("AimScript.chest is not set"), 1u);
    EXPECT_EQ(Log::countContaining("IKHandling on 'Puppet': its Animator has no HumanoidAvatar"),
              1u);
    EXPECT_EQ(Log::countContaining("AimScript.Target is not set"), 1u);
    EXPECT_EQ(Log::countContaining("IKHandling.IKTarget is not set"), 1u);
    EXPECT_TRUE(quatNear(forearm->transform().localRotation(), Quat::euler(0, 0, -30)))
        << "left as the clip posed it";
}

}  // namespace
}  // namespace mud::test
