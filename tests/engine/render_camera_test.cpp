/*
 * Checks which camera counts as main and how points map between world and screen. The cases build
 * cameras on objects in the shared World, which is reset after each test so that none remain for
 * the next. Expected screen positions assume the 1280 by 720 size set in the test.
 */
#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "support/process_state.h"

namespace mud::test {
namespace {

class RenderCamera : public ::testing::Test {
protected:
    void SetUp() override { resetEngine(); }
    void TearDown() override { World::get().reset(); }
};

TEST_F(RenderCamera, TheEnabledCameraWithTheHighestDepthIsMain) {
    GameObject* a = World::get().createObject("A");
    GameObject* b = World::get().createObject("B");
    GameObject* c = World::get().createObject("C");
    auto& ca = a->addComponent<Camera>();
    auto& cb = b->addComponent<Camera>();
    auto& cc = c->addComponent<Camera>();
    ca.depth = 0;
    cb.depth = 5;
    cc.depth = 9;
    c->setActive(false);
    // c has the greatest depth, 9, but is inactive, so b with 5 wins.
    EXPECT_EQ(Camera::main(), &cb) << "a camera on an inactive object does not draw";
    cb.setEnabled(false);
    EXPECT_EQ(Camera::main(), &ca);
    c->setActive(true);
    EXPECT_EQ(Camera::main(), &cc);
    World::get().reset();
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(RenderCamera, ScreenPointsAndRaysAgreeWithTheLeftHandedView) {
    Screen::setSize(1280, 720);
    GameObject* o = World::get().createObject("Cam");
    auto& cam = o->addComponent<Camera>();
    o->transform().setPosition({1, 2, 3});
    o->transform().setEulerAngles({0, 90, 0});  // looking along +x

    Vec3 ahead = cam.worldToScreenPoint({11, 2, 3});
    // A point straight ahead lands at the screen centre, with z as its distance: 11 - 1 = 10.
    EXPECT_NEAR(ahead.x, 640, 1e-2);
    EXPECT_NEAR(ahead.y, 360, 1e-2);
    EXPECT_NEAR(ahead.z, 10, 1e-4);
    Vec3 up = cam.worldToScreenPoint({11, 4, 3});
    EXPECT_LT(up.y, 360) << "higher in the world is higher on screen";
    Vec3 right = cam.worldToScreenPoint({11, 2, 1});  // camera right is world -z here
    EXPECT_GT(right.x, 640);
    EXPECT_LT(cam.worldToScreenPoint({-5, 2, 3}).z, 0) << "behind the camera";

    Vec3 origin, dir;
    cam.screenPointToRay({right.x, right.y}, origin, dir);
    // Moving 10 along x from the camera's 1 reaches x = 11, so the ray must return to the
    // projected point (11, 2, 1).
    Vec3 hit = origin + dir * (10 / dir.x);
    EXPECT_NEAR(hit.z, 1, 1e-3);
    EXPECT_NEAR(hit.y, 2, 1e-3);
}

}  // namespace
}  // namespace mud::test
