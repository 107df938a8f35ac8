/*
 * Feeds simulated pointer, scroll and key input to a CameraMovement and checks the transform and
 * angles it produces. Each test sets its input first, then runs frames of a sixtieth of a second
 * on the shared World, and finally compares position, rotation or the accumulated rotationX and
 * rotationY.
 */
#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/cameras/camera_movement.h"
#include "support/near.h"
#include "support/process_state.h"

namespace mud::test {
namespace {

using game::CameraMovement;
constexpr float kDt = 1.0f / 60.0f;

class FreeLook : public ::testing::Test {
protected:
    void SetUp() override {
        resetEngine();
        camera = World::get().createObject("Camera");
        look = &camera->addComponent<CameraMovement>();
    }
    void TearDown() override { World::get().reset(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) World::get().frame(kDt);
    }
    // One call holds button 0 and leaves both axes set, so the drag goes on for as many frames as
    // the test then runs.
    void drag(float mouseX, float mouseY) {
        Input::pointerEvent({100, 100}, 0);
        Input::setVirtualAxis("Mouse X", mouseX);
        Input::setVirtualAxis("Mouse Y", mouseY);
    }
    GameObject* camera = nullptr;
    CameraMovement* look = nullptr;
};

TEST_F(FreeLook, WhilePausedOnlyTheScrollWheelMovesTheCamera) {
    drag(1, 1);
    frames(10);
    const Quat turned = camera->transform().rotation();
    const float yaw = look->rotationX;

    // The pointer is still held with both axes at 1, so the unchanged rotation below shows that a
    // drag turns nothing while paused.
    Time::setTimeScale(0);
    Input::keyEvent(Key::Right, true);
    Input::keyEvent(Key::Up, true);
    Input::scroll(1);
    frames(1);
    EXPECT_TRUE(vecNear(camera->transform().position(), {0, 2, 2}))
        << "a scroll of +1 at the default gain, not scaled by the frame time";
    EXPECT_TRUE(quatNear(camera->transform().rotation(), turned));
    EXPECT_EQ(look->rotationX, yaw);

    frames(5);
    EXPECT_TRUE(vecNear(camera->transform().position(), {0, 2, 2}))
        << "the scroll lasted one frame; the held arrows do nothing while paused";
}

TEST_F(FreeLook, PitchStopsAtItsLimitAndTurnsBackAtOnce) {
    drag(0, 1);  // 100 degrees a second upwards
    // A full second at that rate would reach 100, so 45 can only come from the limit.
    frames(60);
    EXPECT_FLOAT_EQ(look->rotationY, 45);
    EXPECT_TRUE(quatNear(camera->transform().localRotation(), Quat::euler(-45, 0, 0)))
        << "upward pointer movement raises the view";

    // One frame back gives 45 - 1.67 = 43.33. Had the angle run on to 100 behind the limit, it
    // would still read as 45 here.
    drag(0, -1);
    frames(1);
    EXPECT_NEAR(look->rotationY, 45 - 100 * kDt, 1e-4f) << "no dead zone to unwind";
}

TEST_F(FreeLook, YawKeepsGrowingPastFullTurns) {
    look->sensX = 360;  // six degrees a frame
    drag(1, 0);
    // 120 frames of six degrees make 720, two whole turns: the view faces +z again, yet rotationX
    // is not wrapped to 0. The 15 frames after that add 90 and face it along +x.
    frames(120);
    EXPECT_NEAR(look->rotationX, 720, 1e-2f);
    EXPECT_TRUE(vecNear(camera->transform().forward(), {0, 0, 1}));
    frames(15);
    EXPECT_NEAR(look->rotationX, 810, 1e-2f);
    EXPECT_TRUE(vecNear(camera->transform().forward(), {1, 0, 0}))
        << "pointer movement to the right turns the view to the right";
}

TEST_F(FreeLook, TheFirstDragFrameSnapsToALevelViewWithoutRoll) {
    camera->transform().setLocalEulerAngles({20, 30, 15});
    frames(3);
    EXPECT_TRUE(quatNear(camera->transform().localRotation(), Quat::euler(20, 30, 15)))
        << "the scene's orientation stays until button 0 is held";
    // Holding the button without any movement isolates the snap: the rotation is rebuilt from the
    // component's own angles, still 0 here, and the 20, 30, 15 on the transform are lost.
    drag(0, 0);
    frames(1);
    EXPECT_TRUE(quatNear(camera->transform().localRotation(), Quat::identity()));
}

TEST_F(FreeLook, ArrowKeysSlideAlongTheWorldAxesWhereverTheCameraLooks) {
    struct Case {
        const char* name;
        std::vector<Key> held;
        Vec3 perSecond;
    };
    const float s = 2;  // the fixed arrow speed
    const Case cases[] = {
        {"right", {Key::Right}, {s, 0, 0}},
        {"left", {Key::Left}, {-s, 0, 0}},
        {"down", {Key::Down}, {0, 0, -s}},
        {"up and down cancel", {Key::Up, Key::Down}, {0, 0, 0}},
        {"up and right: diagonal at root two times the speed", {Key::Up, Key::Right}, {s, 0, s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the keys of the previous case, or Right would still be held and cancel Left in the
        // second one.
        Input::reset();
        camera->transform().setPosition({0, 0, 0});
        // Turned by 135 degrees, a slide along the camera's own axes would end somewhere else than
        // one along the world's.
        camera->transform().setLocalEulerAngles({0, 135, 0});
        for (Key k : c.held) Input::keyEvent(k, true);
        frames(60);
        EXPECT_TRUE(vecNear(camera->transform().position(), c.perSecond, 1e-3f));
    }
}

}  // namespace
}  // namespace mud::test
