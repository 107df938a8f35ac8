#include <gtest/gtest.h>

#include <set>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/widgets.h"
#include "render_window.h"

namespace mud::test {
namespace {

class RenderFrame : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RenderWindow::get().ok()) GTEST_SKIP() << "no GL window here";
        RenderWindow::get().attach();
    }
    void TearDown() override {
        if (RenderWindow::get().ok()) RenderWindow::get().detach();
    }
    RenderWindow& w() { return RenderWindow::get(); }
};

TEST_F(RenderFrame, FixtureSceneShowsSkyBoxGroundAndButtonLabel) {
    ASSERT_EQ(w().load("RenderBasics"), "");
    w().frames(3);
    ScreenshotImage img = w().shot();
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);

    std::set<int> colours;
    for (int y = 0; y < img.height; y += 37) {
        for (int x = 0; x < img.width; x += 41) {
            Color c = img.at(x, y);
            colours.insert(int(c.r * 15) * 256 + int(c.g * 15) * 16 + int(c.b * 15));
        }
    }
    EXPECT_GT(colours.size(), 8u) << "the frame is nearly one colour";

    Color sky = img.at(640, 20);
    EXPECT_GT(sky.b, sky.r + 0.1f) << "top centre should be sky blue";

    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    Vec3 box = cam->worldToScreenPoint({0, 1, 0});
    Color boxColour = img.at(int(box.x), int(box.y));
    EXPECT_GT(boxColour.r, boxColour.g + 0.2f) << "the box should show red at its centre";

    Color ground = img.at(100, 700);
    EXPECT_GT(ground.g, ground.b + 0.1f) << "bottom left should be grass";

    GameObject* play = World::get().find("Canvas/Play");
    ASSERT_NE(play, nullptr);
    Rect r = screenRectOf(*play);
    int labelPixels = 0;
    for (int y = int(r.y); y < int(r.y + r.h); ++y) {
        for (int x = int(r.x); x < int(r.x + r.w); ++x) {
            if (near(img.at(x, y), {1, 0.85f, 0.1f}, 0.15f)) ++labelPixels;
        }
    }
    EXPECT_GT(labelPixels, 150) << "the button's label should be drawn in its colour";
    EXPECT_GT(w().renderer().stats().drawCalls, 0);
}

}  // namespace
}  // namespace mud::test
