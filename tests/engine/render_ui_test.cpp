/*
 * Draws small UI scenes through the shared offscreen window and judges them by the pixels of a
 * screenshot. The fixture attaches the window and creates a camera with a black background and one
 * canvas; the tests place widgets on it, call shot() and measure colours with share() or near().
 * Widget coordinates can be used directly as screenshot coordinates because the window is 1280 x
 * 720, the same as the reference size. Where there is no GL window the tests are skipped.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/draw2d.h"
#include "engine/render/material_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/widgets.h"
#include "render_window.h"

namespace mud::test {
namespace {

class RenderUI : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so nothing below runs without a window and canvas_ stays
        // null.
        if (!RenderWindow::get().ok()) GTEST_SKIP() << "no GL window here";
        RenderWindow::get().attach();
        GameObject* cam = World::get().createObject("Camera");
        auto& c = cam->addComponent<Camera>();
        c.clearFlags = Camera::Clear::SolidColor;
        c.backgroundColor = {0, 0, 0, 1};
        canvas_ = World::get().createObject("Canvas");
        canvas_->addComponent<Canvas>();
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a skipped SetUp, so the check is repeated here to
        // avoid detaching what was never attached.
        if (RenderWindow::get().ok()) RenderWindow::get().detach();
    }

    // A widget at a top-left position and size in reference pixels (1280 x 720).
    GameObject* widget(const char* name, float x, float y, float w, float h,
                       GameObject* parent = nullptr) {
        GameObject* o = World::get().createObject(name, parent ? parent : canvas_);
        auto& rt = o->addComponent<RectTransform>();
        // With anchors and pivot together at the top-left corner, anchoredPosition is the widget's
        // own top-left corner and sizeDelta its full size.
        rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
        rt.anchoredPosition = {x, y};
        rt.sizeDelta = {w, h};
        return o;
    }
    Image& image(GameObject* o, const char* sprite, Color c) {
        auto& img = o->addComponent<Image>();
        img.sprite = sprite;
        img.color = c;
        // The reference lets a caller set further fields, such as fillAmount, in the same
        // statement.
        return img;
    }
    // Share of the pixels in a rectangle that are near a colour.
    static float share(const ScreenshotImage& img, Rect r, Color c, float tol = 0.1f) {
        // Counts whole pixels, with the right and bottom edges excluded. A 100 x 100 rectangle has
        // 10,000 pixels, and an empty one gives 0 instead of dividing by zero. Alpha plays no
        // part, because near() compares red, green and blue.
        int hit = 0, all = 0;
        for (int y = int(r.y); y < int(r.y + r.h); ++y) {
            for (int x = int(r.x); x < int(r.x + r.w); ++x, ++all)
                hit += near(img.at(x, y), c, tol);
        }
        return all ? float(hit) / float(all) : 0;
    }

    GameObject* canvas_ = nullptr;
};

TEST_F(RenderUI, SpritesFillsButtonStatesAndSlidersHaveTheirLooks) {
    const Color magenta{1, 0, 1, 1}, green{0, 1, 0, 1};
    image(widget("Lock", 20, 20, 100, 100), "lock", magenta);
    image(widget("Pie", 200, 20, 100, 100), "circle", green).fillAmount = 0.25f;
    image(widget("Bar", 400, 20, 200, 40), "", green).fillAmount = 0.5f;
    GameObject* on = widget("On", 20, 200, 160, 60);
    image(on, "", {1, 1, 1, 1});
    on->addComponent<Button>();
    GameObject* off = widget("Off", 220, 200, 160, 60);
    image(off, "", {1, 1, 1, 1});
    off->addComponent<Button>().interactable = false;
    GameObject* slider = widget("Slider", 20, 320, 400, 30);
    auto& s = slider->addComponent<Slider>();
    s.maxValue = 10;
    // The value 5 of 10 puts the end of the fill near the middle of the slider, at about x 220.
    // The pixels read below, at x 100 and 340, lie well to either side of it.
    s.setValue(5);
    RenderWindow::get().frames(1);
    ScreenshotImage img = RenderWindow::get().shot();

    EXPECT_GT(share(img, {20, 20, 100, 100}, magenta), 0.3f) << "the lock is drawn";
    EXPECT_LT(share(img, {20, 20, 100, 100}, magenta), 0.9f) << "as a shape, not a square";
    // The pie's centre is at (250, 70) and its radius is 50. The far corner of this sample, (278,
    // 40), is about 41 from the centre, so the whole square lies inside the top-right quarter.
    EXPECT_GT(share(img, {253, 40, 25, 25}, green), 0.95f) << "a quarter pie fills the top right";
    EXPECT_EQ(share(img, {205, 75, 40, 40}, green), 0.0f) << "and not the bottom left";
    // The bar runs from x 400 to 600 and its fill ends at 500. Both samples stop 5 pixels short of
    // that edge, so its exact pixel does not matter.
    EXPECT_GT(share(img, {405, 25, 90, 30}, green), 0.95f);
    EXPECT_EQ(share(img, {505, 25, 90, 30}, green), 0.0f) << "a half-filled bar";
    EXPECT_GT(share(img, {40, 210, 120, 40}, {1, 1, 1}), 0.95f);
    // The image is white, so the button's tint appears unchanged as the pixel colour.
    EXPECT_GT(share(img, {240, 210, 120, 40}, {0.39f, 0.39f, 0.39f}, 0.05f), 0.95f)
        << "a disabled button shows its disabled tint";
    Color filled = img.at(100, 335), empty = img.at(340, 335);
    EXPECT_GT(filled.r, 0.6f) << "the slider's fill runs to its value";
    EXPECT_LT(empty.r, 0.2f);
}

TEST_F(RenderUI, TextAlignsInItsRectangleAndOverlaysLandOnTopOfWidgets) {
    const Color yellow{1, 1, 0, 1};
    struct Case {
        Text::Align align;
        bool inLeft, inRight;
    };
    const Case cases[] = {{Text::Align::Left, true, false}, {Text::Align::Right, false, true}};
    float y = 20;
    for (const Case& c : cases) {
        auto& t = widget("Label", 20, y, 600, 60)->addComponent<Text>();
        t.text = "Go";
        t.fontSize = 40;
        t.color = yellow;
        t.alignment = c.align;
        y += 100;
    }
    // Something drawn through draw2d from a system's render lands over the widgets.
    image(widget("Panel", 700, 20, 200, 200), "", {0, 0, 1, 1});
    // This system lives on the stack and the World keeps a pointer to it, so it must be removed
    // before the test returns.
    struct Over : EngineSystem {
        void render() override { draw2d::fillRect({750, 70, 100, 100}, {1, 0, 0, 1}); }
    } over;
    World::get().addSystem(&over);
    ScreenshotImage img = RenderWindow::get().shot();
    World::get().removeSystem(&over);
    y = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.align));
        // Each half of the label has 300 x 60 = 18,000 pixels, so text counts as present from
        // about 360 yellow ones. The wider tolerance also accepts pixels slightly blended at the
        // glyph edges.
        EXPECT_EQ(share(img, {20, y, 300, 60}, yellow, 0.2f) > 0.02f, c.inLeft);
        EXPECT_EQ(share(img, {320, y, 300, 60}, yellow, 0.2f) > 0.02f, c.inRight);
        y += 100;
    }
    EXPECT_TRUE(near(img.at(800, 120), {1, 0, 0}, 0.05f));
    // This pixel is on the blue panel but outside the red square, which shows that the overlay
    // covers just its own rectangle.
    EXPECT_TRUE(near(img.at(710, 30), {0, 0, 1}, 0.05f));
}

TEST_F(RenderUI, TheLayerCoversEvenTheNearestSurfaceAndBlendsByItsAlpha) {
    // An unlit material gives the wall a known colour without any light in the scene.
    MaterialLibrary::get().define(
        Material{.name = "flat_red", .color = {1, 0, 0, 1}, .unlit = true});
    // A box whose face is just past the near plane fills the view.
    GameObject* wall = World::get().createObject("Wall");
    // The box is 1.6 deep, so its near face stands at z 1.2 - 0.8 = 0.4.
    wall->transform().setPosition({0, 0, 1.2f});
    auto& r = wall->addComponent<MeshRenderer>();
    r.mesh = "box";
    r.materials = {"flat_red"};
    r.size = {1.6f, 1.6f, 1.6f};
    image(widget("Solid", 100, 100, 200, 200), "", {0, 1, 0, 1});
    image(widget("Half", 500, 100, 200, 200), "", {1, 1, 1, 0.5f});
    ScreenshotImage img = RenderWindow::get().shot();
    // The wall's colour is read at a spot that neither widget covers. The blend below is worked
    // out from this measured red rather than from an assumed 1.
    const Color face = img.at(900, 500);
    EXPECT_TRUE(face.r > 0.8f && face.g < 0.02f && face.b < 0.02f) << "the wall fills the view";
    EXPECT_TRUE(near(img.at(200, 200), {0, 1, 0}, 0.02f));
    // White at alpha 0.5 over the wall gives (1 + red) / 2 in red, and 0.5 in green and blue,
    // where the wall has almost nothing.
    EXPECT_TRUE(near(img.at(600, 200), {(1 + face.r) / 2, 0.5f, 0.5f}, 0.02f))
        << "half white over the wall";
}

TEST_F(RenderUI, AnUnknownSpriteIsAPlainRectangleWithOneLogLine) {
    image(widget("Odd", 20, 20, 100, 100), "unicorn", {1, 0, 0, 1});
    RenderWindow::get().frames(3);
    ScreenshotImage img = RenderWindow::get().shot();
    EXPECT_GT(share(img, {30, 30, 80, 80}, {1, 0, 0}), 0.95f);
    // Four frames have been drawn by now, three above and one in shot(), so a warning logged per
    // frame would be counted four times.
    EXPECT_EQ(Log::countContaining("unknown sprite 'unicorn' on Canvas/Odd"), 1u);
}

}  // namespace
}  // namespace mud::test
