#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/vehicle/follow_camera.h"
#include "physics_fixture.h"

namespace mud::test {
namespace {

// A target box on the floor facing +z and a follow camera 6 behind and 2.5 above it.
class FollowCameraScene : public PhysicsScene {
public:
    GameObject* target = nullptr;
    GameObject* camera = nullptr;
    FollowCamera* follow = nullptr;

    void SetUp() override {
        PhysicsScene::SetUp();
        floor(400);
        target = object("Target", {0, 0.5f, 0});
        box(target, {2, 1, 4});
        camera = object("Camera", {50, 50, 50});
        follow = &camera->addComponent<FollowCamera>();
        follow->setTarget(target);
    }
    Vec3 cam() const { return camera->transform().position(); }
};

TEST_F(FollowCameraScene, JumpsBehindTheTargetAndLooksAtIt) {
    frames(1);
    EXPECT_NEAR(cam().x, 0, 1e-3f);
    EXPECT_NEAR(cam().y, 0.5f + follow->height, 1e-3f);
    EXPECT_NEAR(cam().z, -follow->distance, 1e-3f);
    Vec3 toLook =
        (target->transform().position() + Vec3{0, follow->lookHeight, 0} - cam()).normalized();
    EXPECT_GT(dot(camera->transform().forward(), toLook), 0.9999f);
}

TEST_F(FollowCameraScene, FollowsSmoothlyAndSwingsRoundBehindATurn) {
    frames(1);
    target->transform().setPosition({0, 0.5f, 2});
    target->transform().setEulerAngles({0, 90, 0});
    frames(1);
    EXPECT_GT(cam().z, -6.0f);  // on its way, not there
    EXPECT_LT(cam().z, -3.0f);
    seconds(3);
    // Behind a target now facing +x: to its -x side.
    EXPECT_NEAR(cam().x, -follow->distance, 0.05f);
    EXPECT_NEAR(cam().z, 2, 0.05f);
}

TEST_F(FollowCameraScene, SnapsToATargetMovedWhileTheGameIsFrozen) {
    frames(1);
    Time::setTimeScale(0);
    target->transform().setPosition({100, 0.5f, 100});
    frames(1);
    EXPECT_NEAR(cam().x, 100, 1e-3f);
    EXPECT_NEAR(cam().z, 100 - follow->distance, 1e-3f);

    GameObject* other = object("Other", {-100, 0.5f, 0});
    follow->target = other;  // a plain write snaps too
    frames(1);
    EXPECT_NEAR(cam().x, -100, 1e-3f);
}

TEST_F(FollowCameraScene, KeepsOutOfWallsAndTheGround) {
    box(object("Wall", {0, 2, -3}), {10, 4, 0.5f});
    frames(1);
    EXPECT_GT(cam().z, -3 + 0.25f);  // pulled in front of the wall
    EXPECT_LT(cam().z, 0);

    // A target at the foot of a slope rising behind it: the camera stays above the slope.
    destroy(World::get().find("Wall"));
    GameObject* hill = object("Hill", {0, 4, -8});
    hill->transform().setEulerAngles(
        {35, 0, 0});  // rising towards -z, over where the camera wants to be
    box(hill, {20, 1, 20});
    follow->snap();
    frames(2);
    RaycastHit below;
    ASSERT_TRUE(Physics::raycast(cam() + Vec3{0, 20, 0}, {0, -1, 0}, 40, below));
    EXPECT_GE(cam().y, below.point.y);
}

// Driving along does not shake the camera; stopping dead against something does, briefly.
TEST_F(FollowCameraScene, AHardHitShakesTheCameraForAMoment) {
    frames(1);
    float z = 0;
    float most = 0;
    for (int i = 0; i < 90; ++i) {
        z += 12 * kDt;
        target->transform().setPosition({0, 0.5f, z});
        frames(1);
        most = std::max(most, follow->shake());
    }
    EXPECT_EQ(most, 0) << "steady driving";
    frames(1);  // stopped dead
    EXPECT_GT(follow->shake(), 0.1f);
    seconds(follow->shakeTime + 0.1f);
    EXPECT_EQ(follow->shake(), 0);
    follow->shakeOnHit = 0;
    for (int i = 0; i < 30; ++i) {
        z += 12 * kDt;
        target->transform().setPosition({0, 0.5f, z});
        frames(1);
    }
    frames(1);
    EXPECT_EQ(follow->shake(), 0) << "turned off";
}

TEST_F(FollowCameraScene, AMissingTargetIsReportedOnceAndTheCameraStays) {
    frames(1);
    Vec3 at = cam();
    destroy(target);
    frames(5);
    EXPECT_EQ(cam(), at);
    EXPECT_EQ(Log::countContaining("FollowCamera.target is not set"), 1u);
}

}  // namespace
}  // namespace mud::test
