#include <algorithm>

#include "engine/core/input.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/axis_button.h"
#include "engine/vehicle/drag_pad.h"
#include "engine/vehicle/mobile_controls.h"
#include "engine/vehicle/steering_wheel.h"
#include "physics_fixture.h"

namespace mud::test {
namespace {

// A canvas with widgets placed by their rectangles on a 1280 x 720 screen.
class DrivingControls : public PhysicsScene {
public:
    GameObject* canvas = nullptr;

    void SetUp() override {
        PhysicsScene::SetUp();
        canvas = object("Canvas", {});
        canvas->addComponent<Canvas>();
    }
    GameObject* widget(const std::string& name, Vec2 centre, Vec2 size) {
        GameObject* o = object(name, {}, canvas);
        auto& rt = o->addComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = {0, 0};
        rt.anchoredPosition = centre;
        rt.sizeDelta = size;
        return o;
    }
    static Vec2 centreOf(GameObject* o) {
        Rect r = screenRectOf(*o);
        return {r.x + r.w / 2, r.y + r.h / 2};
    }
    void press(Vec2 p) {
        Input::pointerEvent(p, 0);
        frames(1);
    }
    void moveTo(Vec2 p) {
        Input::pointerEvent(p, 2);
        frames(1);
    }
    void release() {
        Input::pointerEvent(Input::mousePosition(), 1);
        frames(1);
    }
};

TEST_F(DrivingControls, PedalsAndButtonsHoldTheirAxisWhileHeld) {
    GameObject* gas = widget("Gas", {1150, 600}, {100, 160});
    gas->addComponent<AxisButton>();  // "Accelerate", 1
    GameObject* left = widget("Left", {100, 600}, {120, 120});
    auto& l = left->addComponent<AxisButton>();
    l.axis = "Steer";
    l.value = -1;
    GameObject* right = widget("Right", {260, 600}, {120, 120});
    auto& r = right->addComponent<AxisButton>();
    r.axis = "Steer";
    r.value = 1;
    frames(1);

    press(centreOf(gas));
    EXPECT_EQ(Input::getAxis("Accelerate"), 1);
    release();
    EXPECT_EQ(Input::getAxis("Accelerate"), 0);

    press(centreOf(left));
    EXPECT_EQ(Input::getAxis("Steer"), -1);
    moveTo(centreOf(right));  // sliding across from one to the other
    EXPECT_EQ(Input::getAxis("Steer"), 1);
    right->setActive(false);  // hidden while held: lets go
    EXPECT_EQ(Input::getAxis("Steer"), 0);
    release();
    EXPECT_EQ(Input::getAxis("Steer"), 0);
}

TEST_F(DrivingControls, TheSteeringWheelTurnsWithADragAndSpringsBack) {
    GameObject* w = widget("Wheel", {200, 520}, {200, 200});
    auto& wheel = w->addComponent<SteeringWheel>();
    frames(1);
    Vec2 c = centreOf(w);
    press(c + Vec2{0, -80});  // grab it at the top
    moveTo(c + Vec2{80, 0});  // a quarter turn clockwise
    EXPECT_NEAR(wheel.angle(), 90, 0.5f);
    EXPECT_NEAR(Input::getAxis("Steer"), 0.5f, 0.01f);
    moveTo(c + Vec2{0, 80});
    moveTo(c + Vec2{-80, 0});
    moveTo(c + Vec2{0, -80});  // past full lock: held there
    EXPECT_NEAR(wheel.angle(), wheel.maxAngle, 0.5f);
    EXPECT_NEAR(Input::getAxis("Steer"), 1, 0.01f);

    release();
    Time::setTimeScale(0);  // the controls live on the real clock
    frames(30);
    EXPECT_EQ(wheel.angle(), 0);
    EXPECT_EQ(Input::getAxis("Steer"), 0);
}

// The picture shows what the controls do: the wheel turns with the steering the vehicle gets,
// to the lock and back, the keyboard's too, and a held control looks pressed.
TEST_F(DrivingControls, TheWheelPictureFollowsTheSteeringAndHeldControlsLookPressed) {
    GameObject* w = widget("Wheel", {200, 520}, {200, 200});
    const Image& picture = w->addComponent<Image>();
    auto& wheel = w->addComponent<SteeringWheel>();
    GameObject* gas = widget("Gas", {1150, 600}, {100, 160});
    const Image& pedal = gas->addComponent<Image>();
    gas->addComponent<AxisButton>();
    frames(1);
    const Vec2 c = centreOf(w);
    const Rect laidOut = screenRectOf(*w);

    const struct {
        const char* how;
        Vec2 to;
        float angle;
    } turns[] = {{"a quarter turn right", {80, 0}, 90},
                 {"half a turn", {0, 80}, 180},
                 {"past the lock", {-80, 0}, 180}};
    press(c + Vec2{0, -80});
    for (const auto& t : turns) {
        SCOPED_TRACE(t.how);
        moveTo(c + t.to);
        EXPECT_NEAR(picture.rotation, t.angle, 0.5f);
        EXPECT_NEAR(picture.rotation, Input::getAxis("Steer") * wheel.maxAngle, 0.5f);
        EXPECT_LT(picture.scale, 1.0f) << "held";
    }
    release();
    frames(5);
    EXPECT_GT(picture.rotation, 0) << "on its way back";
    EXPECT_LT(picture.rotation, 180);
    frames(30);
    EXPECT_EQ(picture.rotation, 0);
    EXPECT_EQ(picture.scale, 1.0f);
    EXPECT_EQ(screenRectOf(*w).x, laidOut.x) << "only the picture turns, the layout stays";

    Input::keyEvent(Key::Left, true);
    frames(1);
    EXPECT_NEAR(picture.rotation, -wheel.maxAngle, 0.5f) << "the keyboard steers the picture too";
    Input::keyEvent(Key::Left, false);
    frames(1);
    EXPECT_EQ(picture.rotation, 0);

    press(centreOf(gas));
    EXPECT_LT(pedal.scale, 1.0f);
    EXPECT_GT(pedal.highlight, 0.0f);
    release();
    EXPECT_EQ(pedal.scale, 1.0f);
    EXPECT_EQ(pedal.highlight, 0.0f);
}

// A button worth pressing now beats, on the real clock, until it is pressed or no longer wanted.
TEST_F(DrivingControls, APulsingButtonBeatsUntilItIsHeldOrNoLongerWanted) {
    GameObject* water = widget("Water", {1150, 300}, {120, 120});
    const Image& picture = water->addComponent<Image>();
    auto& button = water->addComponent<AxisButton>();
    button.axis = "Water";
    button.pulse = true;
    Time::setTimeScale(0);
    float smallest = 10, largest = 0;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        smallest = std::min(smallest, picture.scale);
        largest = std::max(largest, picture.scale);
    }
    EXPECT_LT(smallest, 1.02f);
    EXPECT_GT(largest, 1.08f);
    press(centreOf(water));
    EXPECT_LT(picture.scale, 1.0f) << "held, it looks pressed";
    release();
    button.pulse = false;
    frames(1);
    EXPECT_EQ(picture.scale, 1.0f);
}

// A touch screen is driven with two thumbs: the pedal and the wheel are held at once, each
// by its own finger, and lifting one leaves the other in hand.
TEST_F(DrivingControls, ThePedalAndTheWheelAreHeldByTwoFingersAtOnce) {
    GameObject* gas = widget("Gas", {1150, 600}, {100, 160});
    gas->addComponent<AxisButton>();
    GameObject* w = widget("Wheel", {200, 520}, {200, 200});
    auto& wheel = w->addComponent<SteeringWheel>();
    frames(1);
    const Vec2 c = centreOf(w);

    press(centreOf(gas));  // the first finger is pointer 0
    Input::touchEvent(5, c + Vec2{0, -80}, 0);
    frames(1);
    Input::touchEvent(5, c + Vec2{80, 0}, 2);
    frames(1);
    EXPECT_EQ(Input::getAxis("Accelerate"), 1);
    EXPECT_NEAR(wheel.angle(), 90, 0.5f);
    EXPECT_NEAR(Input::getAxis("Steer"), 0.5f, 0.01f);

    moveTo(c + Vec2{0, 80});  // pointer 0 sliding over the wheel does not turn it
    EXPECT_NEAR(wheel.angle(), 90, 0.5f);
    EXPECT_EQ(Input::getAxis("Accelerate"), 0);
    release();
    EXPECT_TRUE(wheel.held());

    Input::touchEvent(6, centreOf(gas), 0);  // a finger alone on the pedal
    frames(1);
    EXPECT_EQ(Input::getAxis("Accelerate"), 1);
    Input::touchEvent(6, centreOf(gas), 1);
    Input::touchEvent(5, c + Vec2{80, 0}, 1);
    frames(1);
    EXPECT_EQ(Input::getAxis("Accelerate"), 0);
    EXPECT_FALSE(wheel.held());
    EXPECT_TRUE(Input::contacts().empty());
}

TEST_F(DrivingControls, TheDragPadWritesMouseAxesWhileADragLasts) {
    GameObject* pad = widget("Pad", {640, 360}, {400, 300});
    pad->addComponent<DragPad>();  // 0.1 per pixel
    frames(1);
    Vec2 c = centreOf(pad);
    moveTo(c);
    EXPECT_EQ(Input::getAxis("Mouse X"), 0);  // not pressed
    press(c);
    moveTo(c + Vec2{20, -10});
    EXPECT_NEAR(Input::getAxis("Mouse X"), 2, 1e-4f);
    EXPECT_NEAR(Input::getAxis("Mouse Y"), 1, 1e-4f);  // up is positive
    frames(1);
    EXPECT_EQ(Input::getAxis("Mouse X"), 0);  // held still
    release();
    EXPECT_EQ(Input::getAxis("Mouse Y"), 0);

    press(Vec2{5, 5});  // a drag that starts elsewhere is not the pad's
    moveTo(c);
    EXPECT_EQ(Input::getAxis("Mouse X"), 0);
}

TEST_F(DrivingControls, TheModeShowsItsGroupOfControls) {
    GameObject* buttons = widget("Buttons", {200, 600}, {300, 150});
    GameObject* wheel = widget("Wheel", {200, 600}, {200, 200});
    auto& mc = canvas->addComponent<MobileControls>();
    mc.touchButtons = buttons;
    mc.steeringWheel = wheel;
    for (auto mode : {MobileControls::Mode::TouchButtons, MobileControls::Mode::SteeringWheel}) {
        MobileControls::mode = mode;
        frames(1);
        EXPECT_EQ(buttons->activeSelf(), mode == MobileControls::Mode::TouchButtons);
        EXPECT_EQ(wheel->activeSelf(), mode == MobileControls::Mode::SteeringWheel);
    }
}

// Tilt hides both steering groups and steers from the device, scaled by the sensitivity; a
// device that reports no tilt (a desktop) keeps the wheel, so the car can always be steered.
TEST_F(DrivingControls, TiltSteersFromTheDeviceAndFallsBackToTheWheelWithoutOne) {
    GameObject* buttons = widget("Buttons", {200, 600}, {300, 150});
    GameObject* wheel = widget("Wheel", {200, 600}, {200, 200});
    auto& mc = canvas->addComponent<MobileControls>();
    mc.touchButtons = buttons;
    mc.steeringWheel = wheel;
    MobileControls::mode = MobileControls::Mode::Tilt;
    frames(1);
    EXPECT_TRUE(wheel->activeSelf());
    EXPECT_FALSE(buttons->activeSelf());
    EXPECT_EQ(MobileControls::next(MobileControls::Mode::TouchButtons),
              MobileControls::Mode::SteeringWheel);

    Input::setDeviceTilt(0.25f);
    MobileControls::steerSensitivity = 2.0f;
    frames(1);
    EXPECT_FALSE(wheel->activeSelf());
    EXPECT_FALSE(buttons->activeSelf());
    EXPECT_NEAR(Input::virtualAxis(MobileControls::kSteerAxis), 0.5f, 1e-5f);
    Input::setDeviceTilt(-3.0f);  // past full lock
    frames(1);
    EXPECT_NEAR(Input::virtualAxis(MobileControls::kSteerAxis), -1.0f, 1e-5f);
    EXPECT_EQ(MobileControls::next(MobileControls::Mode::TouchButtons), MobileControls::Mode::Tilt);
    EXPECT_EQ(MobileControls::next(MobileControls::Mode::Tilt),
              MobileControls::Mode::SteeringWheel);
    MobileControls::steerSensitivity = 1.0f;
}

// Mirrored: each listed control's rectangle is reflected about the screen's centre line (a
// group as a whole), and un-mirroring puts back exactly what the scene laid out.
TEST_F(DrivingControls, MirroringPutsThePedalsLeftAndTheSteeringRight) {
    auto place = [&](const char* name, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size) {
        GameObject* o = object(name, {}, canvas);
        auto& rt = o->addComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = anchor;
        rt.pivot = pivot;
        rt.anchoredPosition = pos;
        rt.sizeDelta = size;
        return o;
    };
    GameObject* arrows = place("Arrows", {0, 1}, {0, 1}, {30, -30}, {320, 150});
    GameObject* left = object("Left", {}, arrows);
    auto& lr = left->addComponent<RectTransform>();
    lr.anchorMin = lr.anchorMax = lr.pivot = {0, 0};
    lr.sizeDelta = {150, 150};
    auto& lb = left->addComponent<AxisButton>();
    lb.axis = "Steer";
    lb.value = -1;
    GameObject* gas = place("Gas", {1, 1}, {1, 1}, {-30, -30}, {140, 200});
    gas->addComponent<AxisButton>();
    GameObject* brake = place("Brake", {1, 1}, {1, 1}, {-190, -30}, {140, 160});
    auto& mc = canvas->addComponent<MobileControls>();
    mc.touchButtons = arrows;
    mc.mirrorable = {arrows, gas, brake};
    MobileControls::mode = MobileControls::Mode::TouchButtons;
    frames(1);
    const Rect arrowsAt = screenRectOf(*arrows), leftAt = screenRectOf(*left),
               gasAt = screenRectOf(*gas), brakeAt = screenRectOf(*brake);
    const float w = Screen::width();

    MobileControls::mirrored = true;
    frames(1);
    auto reflected = [w](Rect a, Rect b) {
        EXPECT_NEAR(b.x, w - a.x - a.w, 0.01f);
        EXPECT_NEAR(b.y, a.y, 0.01f);
        EXPECT_NEAR(b.w, a.w, 0.01f);
    };
    reflected(arrowsAt, screenRectOf(*arrows));
    reflected(gasAt, screenRectOf(*gas));
    reflected(brakeAt, screenRectOf(*brake));
    EXPECT_LT(screenRectOf(*gas).x, screenRectOf(*brake).x);  // the pedal stays outermost
    // Inside the group nothing turns round: the left arrow is still the left one.
    EXPECT_NEAR(screenRectOf(*left).x - screenRectOf(*arrows).x, leftAt.x - arrowsAt.x, 0.01f);
    press(centreOf(gas));
    EXPECT_EQ(Input::getAxis("Accelerate"), 1);  // pressed where it now is
    release();
    press(centreOf(left));
    EXPECT_EQ(Input::getAxis("Steer"), -1);
    release();

    MobileControls::mirrored = false;
    frames(1);
    for (auto [o, r] :
         {std::pair{arrows, arrowsAt}, std::pair{gas, gasAt}, std::pair{brake, brakeAt}}) {
        EXPECT_EQ(screenRectOf(*o).x, r.x) << o->name();
    }
    MobileControls::mode = MobileControls::Mode::SteeringWheel;
}

TEST_F(DrivingControls, SteeringSensitivityTurnsTheWheelFurtherPerDrag) {
    GameObject* w = widget("Wheel", {200, 520}, {200, 200});
    auto& wheel = w->addComponent<SteeringWheel>();  // full lock at 180 degrees
    frames(1);
    const Vec2 c = centreOf(w);
    for (float sensitivity : {2.0f, 0.5f}) {
        MobileControls::steerSensitivity = sensitivity;
        press(c + Vec2{0, -80});
        moveTo(c + Vec2{56.6f, -56.6f});  // an eighth of a turn
        EXPECT_NEAR(Input::getAxis("Steer"), 0.25f * sensitivity, 0.01f) << sensitivity;
        moveTo(c + Vec2{80, 0});
        moveTo(c +
               Vec2{0, 80});  // a half turn: past full lock at 2 (90 degrees), half of it at 0.5
        EXPECT_NEAR(Input::getAxis("Steer"), std::min(1.0f, sensitivity), 0.01f) << sensitivity;
        EXPECT_NEAR(wheel.angle(), std::min(180.0f, 180.0f / sensitivity), 0.5f) << sensitivity;
        release();
        Time::setTimeScale(0);
        frames(60);
        Time::setTimeScale(1);
    }
    MobileControls::steerSensitivity = 1;
}

}  // namespace
}  // namespace mud::test
