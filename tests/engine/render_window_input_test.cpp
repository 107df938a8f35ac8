/*
 * Pushes platform events into the shared offscreen window's queue and checks what Input, Screen
 * and Application report once frames have polled and applied them. The fixture attaches the window
 * before a test and detaches it after. Lasting state such as held keys goes through deliver(),
 * while motion and wheel are pushed by hand because they must be read in the very frame that
 * applies them. Events within one batch are applied together, so a test can release one key and
 * press another in a single step.
 */
#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/core/world.h"
#include "engine/platform/sdl_window.h"
#include "engine/ui/widgets.h"
#include "render_window.h"

namespace mud::test {
namespace {

using K = PlatformEvent::Kind;

class RenderWindowInput : public ::testing::Test {
protected:
    // GTEST_SKIP returns from here, so attach() is not reached without a window. GoogleTest still
    // runs TearDown after a skip, which is why that method checks ok() again before detaching.
    void SetUp() override {
        if (!RenderWindow::get().ok()) GTEST_SKIP() << "no GL window here";
        RenderWindow::get().attach();
    }
    void TearDown() override {
        if (RenderWindow::get().ok()) RenderWindow::get().detach();
    }
    // Events queued now are polled at the end of this frame and seen by the next one.
    void deliver(std::initializer_list<PlatformEvent> events) {
        for (const auto& e : events) SdlWindow::push(e);
        RenderWindow::get().frames(2);
    }
};

TEST_F(RenderWindowInput, DeviceEventsReachInputAsTheEngineNamesThem) {
    deliver({{.kind = K::KeyDown, .key = Key::W}});
    EXPECT_TRUE(Input::getKey(Key::W));
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 1);
    deliver({{.kind = K::KeyUp, .key = Key::W}, {.kind = K::KeyDown, .key = Key::Escape}});
    EXPECT_FALSE(Input::getKey(Key::W));
    EXPECT_TRUE(Input::getKey(Key::Escape));
    deliver({{.kind = K::KeyUp, .key = Key::Escape}});

    deliver({{.kind = K::MouseDown, .x = 100, .y = 50}});
    // The event names no button, and the default counts as button 0.
    EXPECT_TRUE(Input::getMouseButton(0));
    EXPECT_FALSE(Input::touchScreenUsed()) << "a mouse is not a touch screen";
    EXPECT_EQ(Input::mousePosition(), Vec2(100, 50));
    deliver({{.kind = K::MouseUp, .x = 100, .y = 50}});
    EXPECT_FALSE(Input::getMouseButton(0));

    // Motion and wheel last one frame: read them in the frame that applies them.
    SdlWindow::push({.kind = K::MouseMove, .x = 110, .y = 40, .dx = 10, .dy = -10});
    SdlWindow::push({.kind = K::Wheel, .y = 2});
    // This frame ends by polling the two events, and the bare World frame after it applies them.
    // The axes are read at once, before a further frame can clear them.
    RenderWindow::get().frames(1);
    World::get().frame(1.0f / 60);
    EXPECT_GT(Input::getAxis("Mouse X"), 0);
    // Window y grows downwards, so the dy of -10 has to come out positive.
    EXPECT_GT(Input::getAxis("Mouse Y"), 0) << "moving up is positive";
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse ScrollWheel"), 2);
}

TEST_F(RenderWindowInput, TheFirstFingerIsPointerZeroAndOthersAreTouches) {
    GameObject& hint = *World::get().createObject("KeyHint");
    hint.addComponent<KeyboardHint>();
    deliver({{.kind = K::FingerDown, .x = 0.5f, .y = 0.5f, .id = 7}});
    EXPECT_TRUE(Input::getMouseButton(0));
    EXPECT_TRUE(Input::touchScreenUsed());
    World::get().frame(1.0f / 60);
    EXPECT_FALSE(hint.activeSelf()) << "key hints go once the screen is touched";
    // Finger positions arrive as fractions of the window: 0.5 of 1280 x 720 is (640, 360).
    EXPECT_EQ(Input::mousePosition(), Vec2(640, 360));
    deliver({{.kind = K::FingerDown, .x = 0.1f, .y = 0.1f, .id = 8}});
    EXPECT_EQ(Input::mousePosition(), Vec2(640, 360)) << "a second finger is not the pointer";
    ASSERT_EQ(Input::contacts().size(), 2u) << "but the driving controls see it";
    EXPECT_EQ(Input::contacts()[1].id, 8);
    // 0.1 of 1280 x 720 gives (128, 72).
    EXPECT_EQ(Input::contacts()[1].position, Vec2(128, 72));
    deliver({{.kind = K::FingerUp, .x = 0.1f, .y = 0.1f, .id = 8}});
    EXPECT_TRUE(Input::getMouseButton(0)) << "a second finger does not lift the first";
    EXPECT_EQ(Input::contacts().size(), 1u);
    // The move and the lift arrive in one batch, so the pointer must take the new place, 0.25 *
    // 1280 = 320, and keep it after the finger has gone.
    deliver({{.kind = K::FingerMove, .x = 0.25f, .y = 0.5f, .id = 7},
             {.kind = K::FingerUp, .x = 0.25f, .y = 0.5f, .id = 7}});
    EXPECT_FALSE(Input::getMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Vec2(320, 360));
}

TEST_F(RenderWindowInput, GamepadDrivesTheAxesAndPressesKeys) {
    using P = PlatformEvent;
    deliver({{.kind = K::PadAxis, .id = P::LeftX, .value = -1},
             {.kind = K::PadAxis, .id = P::RightTrigger, .value = 1}});
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), -1);
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 1);
    // The trigger has to go back to 0 first, or it would pull against the stick on the same axis.
    deliver({{.kind = K::PadAxis, .id = P::RightTrigger, .value = 0},
             {.kind = K::PadAxis, .id = P::LeftY, .value = 1}});
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), -1) << "stick down brakes";
    deliver({{.kind = K::PadAxis, .id = P::LeftX, .value = 0.05f},
             {.kind = K::PadAxis, .id = P::LeftY, .value = 0}});
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0) << "inside the dead zone";
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 0);
    deliver({{.kind = K::PadButtonDown, .id = P::B}});
    EXPECT_TRUE(Input::getKey(Key::Escape)) << "B is Back";
    deliver({{.kind = K::PadButtonUp, .id = P::B}});
}

TEST_F(RenderWindowInput, ClosingQuitsAndTheWindowFollowsScreenModeChanges) {
    // A wrong size is written first, so the 1280 below can only come from the resize handling.
    Screen::setSize(1, 1);
    deliver({{.kind = K::Resized}});
    EXPECT_EQ(Screen::width(), 1280) << "the real drawable size is read back";
    Screen::setResolution(1024, 576, false);
    RenderWindow::get().frames(1);
    EXPECT_EQ(Screen::width(), 1024);
    EXPECT_EQ(Screen::height(), 576);
    EXPECT_EQ(RenderWindow::get().shot().width, 1024) << "frames follow the new size";
    // The window is opened once per process, so its size is put back for the tests that follow.
    Screen::setResolution(1280, 720, false);
    RenderWindow::get().frames(1);
    EXPECT_EQ(Screen::width(), 1280);
    EXPECT_FALSE(Application::quitRequested());
    deliver({{.kind = K::Quit}});
    EXPECT_TRUE(Application::quitRequested());
}

}  // namespace
}  // namespace mud::test
