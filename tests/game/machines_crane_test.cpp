/*
 * Checks that the crane component holds the selected machine's joints to one axis and a range
 * each, and that its drill hook drives an Animator and a shared flag. Most tests write a joint's
 * local Euler angles, step whole frames and compare the rotation with one that pose() builds from
 * a table row. GameConstants carries the selected machine and the pause flag as statics, so SetUp
 * resets them before it loads the scene.
 */
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "game/machines/crane_animations.h"
#include "game/machines_support.h"

namespace mud::test {
namespace {

using game::GameConstants;

class MachinesCrane : public ::testing::Test {
protected:
    void SetUp() override {
        resetMachines();
        ASSERT_EQ(SceneManager::loadNow("MachinesCrane"), "");
        crane = object("Crane").getComponent<game::CraneAnimations>();
    }
    game::CraneAnimations* crane = nullptr;
};

// The joint table, written out independently of the code's.
struct Row {
    // Matched against GameConstants::activeCharacter to decide whether the joint should be held.
    int machine;
    const char* joint;
    char axis;
    // Degrees. A joint written beyond either end is expected to come to rest exactly on that end.
    float min, max;
    float restY;  // the written y when y is not the kept axis
};
constexpr Row kRows[] = {
    {1, "Cutter/MainBody", 'z', 2, 100, 0},
    {1, "Cutter/MainBody/Hand", 'x', 50, 120, 0},
    {1, "Cutter/MainBody/Hand/Tool", 'x', 60, 160, 0},
    {2, "Hammer/MainBody", 'z', 2, 100, 0},
    {2, "Hammer/MainBody/Hand", 'y', 5, 45, 0},
    {2, "Hammer/MainBody/Hand/Tool", 'y', 2, 45, 0},
    {3, "Excavator/MainBody", 'z', 2, 130, 0},
    {3, "Excavator/MainBody/Hand", 'x', 2, 65, 0},
    {3, "Excavator/MainBody/Hand/Tool", 'x', 2, 60, 0},
    {3, "Excavator/MainBody/Hand/Tool/Scoop", 'x', 2, 90, 0},
    {4, "Truck/Basket", 'z', 50, 100, -90},
};

// Puts kept on the row's own axis and the offsets on the other two, added to restY where y is one
// of them. With both offsets at 0 this is the pose of a held joint: the truck's basket at its
// upper limit gives {0, -90, 100}.
Vec3 pose(const Row& r, float kept, float offA = 0, float offB = 0) {
    switch (r.axis) {
        case 'x':
            return {kept, r.restY + offA, offB};
        case 'y':
            return {offA, kept, offB};
        default:
            return {offA, r.restY + offB, kept};
    }
}

float angleTo(const char* path, Vec3 euler) {
    // Rotations are compared, not Euler triples, because different triples can describe the same
    // turn, such as -1 and 359 degrees.
    return angleDiff(object(path).transform().localRotation(), Quat::euler(euler));
}

TEST_F(MachinesCrane, EachJointIsHeldOnItsAxisWithinItsLimits) {
    struct Case {
        const char* what;
        float (*set)(const Row&);
        float offA, offB;
        float (*expected)(const Row&);
    };
    // The smallest lower limit is 2, so min - 1.5 gives 0.5 and stays above 0. A larger step would
    // wrap to nearly 360 and be held at the upper limit, which is the separate case further down.
    const Case cases[] = {
        {"below the lower limit", [](const Row& r) { return r.min - 1.5f; }, 0, 0,
         [](const Row& r) { return r.min; }},
        {"above the upper limit", [](const Row& r) { return r.max + 8; }, 0, 0,
         [](const Row& r) { return r.max; }},
        {"inside, left where it is", [](const Row& r) { return (r.min + r.max) / 2; }, 0, 0,
         [](const Row& r) { return (r.min + r.max) / 2; }},
        // Slightly below 0 reads as nearly 360, past the upper limit.
        {"turned just below 0", [](const Row&) { return -1.0f; }, 0, 0,
         [](const Row& r) { return r.max; }},
        {"turned about the other two axes", [](const Row& r) { return r.min + 1; }, 7, -11,
         [](const Row& r) { return r.min + 1; }},
    };
    for (const Case& c : cases) {
        for (const Row& r : kRows) {
            // The row's machine has to be the selected one, or its joint would be left as written.
            GameConstants::activeCharacter = r.machine;
            object(r.joint).transform().setLocalEulerAngles(pose(r, c.set(r), c.offA, c.offB));
            frames(1);
            EXPECT_LT(angleTo(r.joint, pose(r, c.expected(r))), 0.01f) << r.joint << ": " << c.what;
        }
    }
}

TEST_F(MachinesCrane, OnlyTheSelectedMachineIsTouched) {
    // 0 and 5 match no row, so with them all joints must keep the pose they were given.
    for (int selected : {0, 1, 2, 3, 4, 5}) {
        // Reloads the scene so that joints held in the previous round start fresh. It also sets
        // activeCharacter back to 1, so the selection must come after it.
        SetUp();
        GameConstants::activeCharacter = selected;
        for (const Row& r : kRows)
            object(r.joint).transform().setLocalEulerAngles(pose(r, r.max + 5, 3, 3));
        frames(2);
        for (const Row& r : kRows) {
            const bool held = r.machine == selected;
            // A held joint loses the 3 degree offsets as well as the excess, while the others keep
            // both, even after two frames.
            EXPECT_LT(angleTo(r.joint, held ? pose(r, r.max) : pose(r, r.max + 5, 3, 3)), 0.01f)
                << "machine " << selected << ", " << r.joint;
        }
    }
}

TEST_F(MachinesCrane, AReleasedSliderPausesTheLimiterUntilTheNextPress) {
    GameConstants::activeCharacter = 3;
    const char* hand = "Excavator/MainBody/Hand";
    // True is the released state of the sliders, in which the limiter must leave joints alone.
    GameConstants::entryCheck = true;
    // Breaks both rules for this joint: 80 is over its limit of 65, and y is off its rest angle of
    // 0.
    object(hand).transform().setLocalEulerAngles({80, 5, 0});
    frames(3);
    EXPECT_LT(angleTo(hand, {80, 5, 0}), 0.01f);
    // The pose is not written again, so the next frame corrects the one left over from the pause.
    GameConstants::entryCheck = false;
    frames(1);
    EXPECT_LT(angleTo(hand, {65, 0, 0}), 0.01f);
}

TEST_F(MachinesCrane, PlayDrillSwitchesTheDrillAndTheSharedFlag) {
    Animator& drill = *object("Drill").getComponent<Animator>();
    crane->playDrill(true);
    // Leaves the animator time to enter its state and turn the bit by more than the one degree
    // checked below.
    frames(10);
    EXPECT_TRUE(drill.getBool("isTrue"));
    EXPECT_TRUE(GameConstants::drillerCheck);
    EXPECT_EQ(drill.currentState(), "Drilling");
    EXPECT_GT(angleDiff(object("Drill/Bit").transform().localRotation(), Quat::identity()), 1.0f);

    crane->playDrill(false);
    frames(1);
    EXPECT_FALSE(drill.getBool("isTrue"));
    EXPECT_FALSE(GameConstants::drillerCheck);
    EXPECT_EQ(drill.currentState(), "Idle");

    crane->playCytter(true);  // the cutter's hook does nothing
    EXPECT_FALSE(GameConstants::drillerCheck);
}

TEST_F(MachinesCrane, MissingJointsAndDrillAreReportedAndSkipped) {
    GameConstants::activeCharacter = 1;
    // Only this reference is cleared, so the same machine's main body shows whether the limiter
    // carries on past a missing joint.
    crane->cutterHand = nullptr;
    object("Cutter/MainBody").transform().setLocalEulerAngles({0, 0, 150});
    frames(30);
    // Thirty frames have met the missing joint, yet it may be logged only once.
    EXPECT_EQ(Log::countContaining("CraneAnimations.cutterHand is not set"), 1u);
    EXPECT_LT(angleTo("Cutter/MainBody", {0, 0, 100}), 0.01f);  // the others are still held

    crane->drill = nullptr;
    crane->playDrill(true);
    EXPECT_TRUE(Log::contains("CraneAnimations.drill is not set"));
    // The flag follows the call even when there is no drill to animate.
    EXPECT_TRUE(GameConstants::drillerCheck);
    // An object that exists but carries no Animator takes a different path from a null one and has
    // its own message.
    crane->drill = &object("Cutter");
    crane->playDrill(false);
    EXPECT_TRUE(Log::contains("CraneAnimations.drill has no Animator"));
}

}  // namespace
}  // namespace mud::test
