#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "render_window.h"

namespace mud::test {
namespace {

// Still renderers are filed in a grid and a frame visits only the cells near its view: what
// comes into view from a cell the frame skipped must show, and what leaves must go.
class RenderGrid : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RenderWindow::get().ok()) GTEST_SKIP() << "no GL window here";
        RenderWindow::get().attach();
        // The fog's end (about 99 m) bounds the square of cells a frame looks at.
        RenderSettings::setFog(true);
        RenderSettings::setFogDensity(0.02f);
        GameObject* o = World::get().createObject("Camera");
        o->addComponent<Camera>().farClipPlane = 600;
        // Filler far and wide, out of view: many cells, each skipped whole.
        for (int i = 0; i < 40; ++i) {
            box("Filler", {float(i % 8) * 70 - 280, 0, -40.0f - float(i / 8) * 70});
        }
    }
    void TearDown() override {
        if (RenderWindow::get().ok()) RenderWindow::get().detach();
    }
    GameObject* box(const char* name, Vec3 at, GameObject* parent = nullptr) {
        GameObject* o = World::get().createObject(name, parent);
        o->transform().setPosition(at);
        o->addComponent<MeshRenderer>().mesh = "box";
        return o;
    }
    const RenderStats& frames(int n) {
        RenderWindow::get().frames(n);
        return RenderWindow::get().renderer().stats();
    }
};

TEST_F(RenderGrid, WhatMovesGrowsIsAddedOrWakesInACellOutOfViewShows) {
    GameObject* mover = box("Mover", {0, 0, -300});
    GameObject* parent = World::get().createObject("Parent");
    parent->transform().setPosition({200, 0, 200});
    box("Child", {200, 0, 200}, parent);
    GameObject* grower = box("Grower", {0, 0, -60});
    GameObject* sleeper = box("Sleeper", {-300, 0, 0});
    GameObject* inView = box("InView", {2, 0, 10});
    const int out = 40 + 5;
    EXPECT_EQ(frames(2).objectsDrawn, 1);
    EXPECT_EQ(RenderWindow::get().renderer().stats().objectsCulled, out - 1);

    // Each case alone, then the frame after, with the skipped cells as they were.
    struct Case {
        const char* what;
        std::function<void()> change;
        int drawn;
    };
    const Case cases[] = {
        {"a direct move",
         [&] {
             mover->transform().setPosition({0, 0, 12});
         },
         2},
        {"an ancestor's move",
         [&] {
             parent->transform().setPosition({-1, 0, 14});
         },
         3},
        {"a scale that reaches into view",
         [&] {
             grower->transform().setLocalScale({1, 1, 160});
         },
         4},
        {"moved while asleep, then woken",
         [&] {
             sleeper->setActive(false);
             sleeper->transform().setPosition({1, 1, 16});
             frames(2);
             sleeper->setActive(true);
         },
         5},
        {"added",
         [&] {
             box("New", {-2, 0, 10});
         },
         6},
        {"the one in view leaves",
         [&] {
             inView->transform().setPosition({2, 0, -10});
         },
         5},
        {"another falls asleep", [&] { mover->setActive(false); }, 4},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(frames(1).objectsDrawn, c.drawn) << c.what;
        EXPECT_EQ(frames(2).objectsDrawn, c.drawn) << c.what << ", once filed again";
    }
    // Turned away, nothing shows; turned back, the same as before.
    Transform& cam = Camera::main()->transform();
    cam.setEulerAngles({0, 180, 0});
    // Behind the old view: the one that left, a filler and the grower's three nearer tiles.
    EXPECT_EQ(frames(2).objectsDrawn, 5);
    cam.setEulerAngles({0, 0, 0});
    EXPECT_EQ(frames(2).objectsDrawn, 4);
}

// A mesh grown at run time (not its transform) comes out of its old cell as well, and the
// filed renderers keep working as others come and go around them.
TEST_F(RenderGrid, FiledRenderersFollowTheirMeshAndOutliveOthersComingAndGoing) {
    GameObject* far = box("Far", {0, 0, -300});
    GameObject* grower = box("Grower", {0, 0, -60});
    GameObject* doomed = box("Doomed", {100, 0, -100});
    EXPECT_EQ(frames(2).objectsDrawn, 0);

    auto& r = *grower->getComponent<MeshRenderer>();
    r.size = {1, 1, 160};
    r.markMeshDirty();
    EXPECT_EQ(frames(1).objectsDrawn, 1) << "a mesh grown into view";
    destroy(doomed);
    for (int i = 0; i < 5; ++i) box("Later", {float(i) * 90, 0, -200});
    frames(2);
    far->transform().setPosition({0, 0, 20});
    EXPECT_EQ(frames(1).objectsDrawn, 2) << "filed before the list changed, moved after";
    destroy(far);
    EXPECT_EQ(frames(2).objectsDrawn, 1);
}

}  // namespace
}  // namespace mud::test
