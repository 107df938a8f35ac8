/*
 * Checks a fork lift part that turns about its x axis by liftValue degrees in each frame, and the
 * slider that feeds it. Moving the slider sets liftValue, while pressing and releasing switch
 * GameConstants::entryCheck, which is false while parts may turn. That flag is shared by all
 * controllers, so the tests use two lifts to show how one slider affects the other's part.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/ui/widgets.h"
#include "game/machines/fork_lifter_controller.h"
#include "game/machines_support.h"

namespace mud::test {
namespace {

using game::ForkLifterController;
using game::GameConstants;

class MachinesForklift : public ::testing::Test {
protected:
    void SetUp() override {
        resetMachines();
        ASSERT_EQ(SceneManager::loadNow("MachinesForklift"), "");
        sliderA = object("Canvas/SliderA").getComponent<Slider>();
        sliderB = object("Canvas/SliderB").getComponent<Slider>();
        liftA = object("LiftA").getComponent<ForkLifterController>();
        liftB = object("LiftB").getComponent<ForkLifterController>();
    }
    // The part's turn about its own x axis, signed, in degrees.
    static float pitch(const char* path) {
        const Quat q = object(path).transform().localRotation();
        // A turn by t about x has q.x = sin(t/2) and q.w = cos(t/2), so atan2 gives the signed
        // half angle. It holds only while the part has no turn about y or z.
        return 2 * std::atan2(q.x, q.w) * kRad2Deg;
    }
    Slider* sliderA = nullptr;
    Slider* sliderB = nullptr;
    ForkLifterController* liftA = nullptr;
    ForkLifterController* liftB = nullptr;
};

TEST_F(MachinesForklift, APartTurnsByTheSliderValueEachFrameWhileHeld) {
    struct Case {
        float value;
        float afterTenFrames;
    };
    // Ten frames at 2 degrees each make 20, and a negative value turns the other way.
    for (const Case& c : {Case{2, 20}, Case{-3, -30}, Case{0, 0}}) {
        SetUp();
        sliderA->pointerDown();
        sliderA->setValue(c.value);
        EXPECT_EQ(liftA->liftValue, c.value);
        frames(10);
        EXPECT_NEAR(pitch("LiftA"), c.afterTenFrames, 0.01f) << c.value;
    }
}

TEST_F(MachinesForklift, ReleasingRecentresTheSliderAndStopsTheTurn) {
    sliderA->pointerDown();
    sliderA->setValue(4);
    frames(5);
    sliderA->pointerUp();
    EXPECT_EQ(sliderA->value(), 0);
    EXPECT_EQ(liftA->liftValue, 0);
    EXPECT_TRUE(GameConstants::entryCheck);
    const float stopped = pitch("LiftA");
    // Five frames at 4 degrees.
    EXPECT_NEAR(stopped, 20, 0.01f);
    frames(30);
    EXPECT_NEAR(pitch("LiftA"), stopped, 1e-4f);
}

TEST_F(MachinesForklift, AllControllersShareOnePressFlag) {
    // Until the first release every part turns at its own rate: B starts at 1.5.
    frames(2);
    // Two frames at 1.5 degrees, with no slider touched, because the reset leaves entryCheck
    // false.
    EXPECT_NEAR(pitch("LiftB"), 3, 0.01f);
    EXPECT_NEAR(pitch("LiftA"), 0, 1e-4f);

    sliderB->pointerDown();
    sliderB->pointerUp();  // releasing B stops both
    sliderA->setValue(2);  // moved without a press: liftValue follows, nothing turns
    const float a = pitch("LiftA"), b = pitch("LiftB");
    frames(10);
    EXPECT_NEAR(pitch("LiftA"), a, 1e-4f);
    EXPECT_NEAR(pitch("LiftB"), b, 1e-4f);

    // Set directly, so B's rate differs from A's and its own slider plays no part.
    liftB->liftValue = -1;
    sliderA->pointerDown();  // pressing A starts both, each at its own rate
    frames(10);
    EXPECT_NEAR(pitch("LiftA"), a + 20, 0.01f);
    EXPECT_NEAR(pitch("LiftB"), b - 10, 0.01f);
}

TEST_F(MachinesForklift, AMissingSliderIsReportedOnceAndReleaseStillStops) {
    liftA->forkSlider = nullptr;
    liftA->liftMove();
    liftA->liftMove();
    // Release uses the slider too, but it must still set the flag, which was false after the
    // reset.
    liftA->pointerUp();
    EXPECT_EQ(Log::countContaining("ForkLifterController.forkSlider is not set"), 1u);
    EXPECT_TRUE(GameConstants::entryCheck);
}

}  // namespace
}  // namespace mud::test
