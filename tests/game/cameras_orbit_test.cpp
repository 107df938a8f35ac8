/*
 * Checks how an OrbitCam circles its target: pointer drag adds to two velocities, each frame turns
 * yaw and pitch by them, and the velocities then decay with game time. The tests set velocities,
 * axes or angles directly, run frames on the shared World and read back the component's angles and
 * the camera's transform. ClampAngle, which needs no scene, is tested on its own through a table.
 */
#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/cameras/orbit_cam.h"
#include "support/near.h"
#include "support/process_state.h"

namespace mud::test {
namespace {

using game::OrbitCam;
constexpr float kDt = 1.0f / 60.0f;

class Orbit : public ::testing::Test {
protected:
    void SetUp() override {
        resetEngine();
        registerPhysicsTypes();
        target = World::get().createObject("Target");
        target->transform().setPosition({3, 1, -2});
        camera = World::get().createObject("Camera");
    }
    void TearDown() override { World::get().reset(); }
    // Left out of SetUp so that a test can first pose the camera or give it a body. The target has
    // to be assigned before a frame runs, otherwise the camera has nothing to circle.
    OrbitCam& addOrbit() {
        auto& o = camera->addComponent<OrbitCam>();
        o.target = target;
        return o;
    }
    void frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) World::get().frame(dt);
    }
    // The axes keep their values after the call, so the drag adds velocity in each frame that
    // follows.
    static void holdPointer(float mouseX, float mouseY) {
        Input::pointerEvent({10, 10}, 0);
        Input::setVirtualAxis("Mouse X", mouseX);
        Input::setVirtualAxis("Mouse Y", mouseY);
    }
    GameObject* target = nullptr;
    GameObject* camera = nullptr;
};

// Beyond 360 either way, one turn is added or taken off, and only then do the limits apply: -800
// becomes -440, which the range -20 to 80 cuts to -20, while 725 becomes 365 and is not wrapped
// again.
TEST(OrbitClampAngle, WrapsOnceThenClamps) {
    struct Case {
        float angle, min, max, expected;
    };
    const Case cases[] = {
        {-800, -1000, 1000, -440},  // a single wrap step
        {-800, -20, 80, -20},
        {350, -20, 80, 80},  // a slight upward pitch as the scene graph reports it
        {370, -1000, 1000, 10},
        {725, -1000, 1000, 365},
        {-360, -1000, 1000, -360},  // only below -360 wraps
        {360, -1000, 1000, 360},
        {30, -20, 80, 30},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(OrbitCam::ClampAngle(c.angle, c.min, c.max), c.expected)
            << c.angle << " in [" << c.min << ", " << c.max << "]";
    }
}

// Pitch 350 is within one turn, so it is not wrapped to -10 but cut to the upper limit of 80. The
// camera therefore ends up steeply above the target, at the default distance of 5.
TEST_F(Orbit, AnUpwardPitchedCameraJumpsOntoTheOrbitLookingDownAtTheLimit) {
    camera->transform().setEulerAngles({-10, 40, 0});  // reads back as pitch 350
    auto& orbit = addOrbit();
    frames(1);
    EXPECT_FLOAT_EQ(orbit.rotationXAxis, 80);
    EXPECT_NEAR(orbit.rotationYAxis, 40, 1e-3f);
    const Vec3 toTarget = target->transform().position() - camera->transform().position();
    EXPECT_NEAR(toTarget.length(), 5, 1e-4f);
    EXPECT_TRUE(vecNear(camera->transform().forward(), toTarget.normalized()));
    EXPECT_TRUE(quatNear(camera->transform().rotation(), Quat::euler(80, 40, 0)));
}

// With the default smoothing the factor is 1 - t, where t is twice the scaled frame time, held to
// at most 1. A frame of 1/6 s gives t = 0.33 and takes a velocity of 6 down to 4.
TEST_F(Orbit, VelocitiesDecayByTheFrameTimeAndStopWhenTheFactorReachesOne) {
    struct Case {
        float frameTime, timeScale, factor;
    };
    const Case cases[] = {
        {1.0f / 60, 1, 1 - 2.0f / 60},
        {1.0f / 6, 1, 1 - 2.0f / 6},
        {1.0f / 6, 3, 0},   // dt 0.5: t reaches 1
        {1.0f / 3, 3, 0},   // dt 1: t clamped to 1
        {1.0f / 60, 0, 1},  // paused: no decay
    };
    auto& orbit = addOrbit();
    frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameTime << " s at scale " << c.timeScale);
        Time::setTimeScale(c.timeScale);
        orbit.velocityX = 6;
        orbit.velocityY = -4;
        // Read anew in each case, because the yaw keeps the 6 degrees from every case before.
        const float yaw = orbit.rotationYAxis;
        frames(1, c.frameTime);
        EXPECT_NEAR(orbit.rotationYAxis, yaw + 6, 1e-4f) << "the turn comes before the decay";
        EXPECT_NEAR(orbit.velocityX, 6 * c.factor, 1e-5f);
        EXPECT_NEAR(orbit.velocityY, -4 * c.factor, 1e-5f);
    }
}

TEST_F(Orbit, APausedCameraKeepsCoastingAndDragStillAddsVelocity) {
    auto& orbit = addOrbit();
    frames(1);
    orbit.velocityX = 1.5f;
    Time::setTimeScale(0);
    const float yaw = orbit.rotationYAxis;
    // The turn per frame is the velocity itself, not scaled by time: ten paused frames at 1.5 give
    // 15 degrees.
    frames(10);
    EXPECT_FLOAT_EQ(orbit.velocityX, 1.5f);
    EXPECT_NEAR(orbit.rotationYAxis, yaw + 15, 1e-3f);

    holdPointer(1, 0);
    // Each frame adds 120 * 1 * 0.02 = 2.4, and with no decay while paused the velocity goes from
    // 1.5 to 6.3.
    frames(2);
    EXPECT_NEAR(orbit.velocityX, 1.5f + 2 * 120 * 0.02f, 1e-4f);
}

TEST_F(Orbit, DragAddsTheSameVelocityPerFrameAtAnyFrameRate) {
    auto& orbit = addOrbit();
    orbit.smoothTime = 0;  // keep what was added
    holdPointer(0.5f, -0.25f);
    // One frame is four times as long as the other, yet both add 1.2 to velocityX. Scaling by the
    // frame time in place of the fixed 0.02 would make them differ.
    frames(1, 1.0f / 30);
    frames(1, 1.0f / 120);
    EXPECT_NEAR(orbit.velocityX, 2 * 120 * 0.5f * 0.02f, 1e-5f);
    EXPECT_NEAR(orbit.velocityY, 2 * 120 * -0.25f * 0.02f, 1e-5f);
}

TEST_F(Orbit, OnlyTheOnScreenControlsAxesTurnIt) {
    auto& orbit = addOrbit();
    Input::pointerEvent({10, 10}, 0);
    // The button is held, so a velocity of 0 means the raw mouse motion itself is ignored, not
    // that the drag never began.
    Input::mouseMotion({40, -25});
    frames(1);
    EXPECT_EQ(orbit.velocityX, 0);
    EXPECT_EQ(orbit.velocityY, 0);
}

TEST_F(Orbit, ADestroyedTargetFreezesTheCameraUntilANewOneIsSet) {
    auto& orbit = addOrbit();
    frames(1);
    destroy(target);
    frames(1);  // removed at the end of this frame
    // Set only once the target is gone: a camera that still coasted would turn by 3 degrees a
    // frame and lose speed, and both would show in the checks below.
    orbit.velocityX = 3;
    const Vec3 position = camera->transform().position();
    const Quat rotation = camera->transform().rotation();
    frames(20);
    EXPECT_TRUE(vecNear(camera->transform().position(), position, 0));
    EXPECT_TRUE(quatNear(camera->transform().rotation(), rotation, 0));
    EXPECT_FLOAT_EQ(orbit.velocityX, 3);
    // Twenty frames without a target log one message, not one a frame.
    EXPECT_EQ(Log::countContaining("OrbitCam.target is not set"), 1u);

    GameObject* next = World::get().createObject("Next");
    orbit.target = next;
    frames(1);
    EXPECT_NEAR(distance(camera->transform().position(), next->transform().position()), 5, 1e-4f);
    EXPECT_LT(orbit.velocityX, 3) << "the coast resumes";
}

TEST_F(Orbit, PitchStaysWithinItsLimitsWhateverTheInputAndYawIsUnbounded) {
    auto& orbit = addOrbit();
    // The larger pushes move the pitch by far more than a turn in one frame: 40 adds 96 degrees of
    // velocity a frame. A single wrap cannot bring such an angle back, so the limits must be
    // applied after it.
    const float pushes[] = {5, -5, 40, -40, 0.3f, -100};
    for (float y : pushes) {
        holdPointer(3, y);
        for (int i = 0; i < 30; ++i) {
            frames(1);
            ASSERT_GE(orbit.rotationXAxis, -20) << "pushing " << y;
            ASSERT_LE(orbit.rotationXAxis, 80) << "pushing " << y;
        }
    }
    EXPECT_GT(orbit.rotationYAxis, 1000);
}

TEST_F(Orbit, PositiveDragCarriesTheCameraRightAndDown) {
    auto& orbit = addOrbit();
    // A pitch of 30 lies well inside -20 to 80, so neither limit can hide the change the drag
    // makes.
    camera->transform().setEulerAngles({30, 0, 0});
    frames(1);
    holdPointer(0.5f, 0.5f);
    frames(1);
    EXPECT_GT(orbit.rotationYAxis, 0);
    EXPECT_LT(orbit.rotationXAxis, 30);
}

TEST_F(Orbit, PhysicsNeverTurnsTheCamera) {
    // The body is added before the first frame, so it is there when the camera starts up and sets
    // the flag.
    auto& body = camera->addComponent<Rigidbody>();
    addOrbit();
    frames(1);
    EXPECT_TRUE(body.freezeRotation);
}

}  // namespace
}  // namespace mud::test
