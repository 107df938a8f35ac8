/*
 * Covers four small components that turn or move their object by themselves: a spinner, a circling
 * object, a mouse look held within limits and a sign that faces the player's vehicle. Each test
 * places objects in the shared World, sets the component's fields before its first frame, where
 * starting values are captured, and then compares the transform with a rotation or direction
 * worked out separately. Tests that loop over cases destroy their objects and run one more frame,
 * so that nothing carries over into the next case.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/cameras/axis_rotator.h"
#include "game/cameras/my_look_at.h"
#include "game/cameras/rotate_around.h"
#include "game/cameras/smooth_mouse_look.h"
#include "game/gameplay/game_play_manager.h"
#include "support/near.h"
#include "support/process_state.h"

namespace mud::test {
namespace {

using game::AxisRotator;
using game::GamePlayManager;
using game::MyLookAt;
using game::RotateAround;
using game::SmoothMouseLook;
constexpr float kDt = 1.0f / 60.0f;

class Props : public ::testing::Test {
protected:
    void SetUp() override {
        resetEngine();
        registerPhysicsTypes();
    }
    void TearDown() override { World::get().reset(); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) World::get().frame(kDt);
    }
    static GameObject* object(const char* name, Vec3 position = {}) {
        GameObject* o = World::get().createObject(name);
        o->transform().setPosition(position);
        return o;
    }
    // Compares only the direction of the forward axis, so roll about it goes unnoticed. The point
    // must differ from the object's position, or there is no direction to normalize.
    static ::testing::AssertionResult faces(GameObject* o, Vec3 point) {
        return vecNear(o->transform().forward(), (point - o->transform().position()).normalized());
    }
};

TEST_F(Props, AxisRotatorTurnsAboutItsOwnAxesUnlessStoppedOrPaused) {
    struct Case {
        const char* name;
        float smooth, timeScale, degrees;
    };
    const Case cases[] = {
        {"a quarter turn a second", 1, 1, 90},
        {"smooth scales the rate", 0.5f, 1, 45},
        {"smooth 0", 0, 1, 0},
        {"paused", 1, 0, 0},
    };
    const Quat tilted = Quat::euler(90, 0, 0);  // its own up axis now points along world z
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* o = object("Spinner");
        o->transform().setRotation(tilted);
        auto& spin = o->addComponent<AxisRotator>();
        spin.Axis = {0, 90, 0};
        spin.smooth = c.smooth;
        Time::setTimeScale(c.timeScale);
        // Sixty frames are one second, so the expected angle is 90 * smooth * timeScale.
        frames(60);
        // Multiplying the turn on the right applies it about the object's own axes. On the left it
        // would be a turn about the world's vertical, which the tilted start tells apart.
        EXPECT_TRUE(quatNear(o->transform().rotation(),
                             tilted * Quat::angleAxis(c.degrees, Vec3::up()), 0.1f));
        destroy(o);
        // Set back before the extra frame, so that the next case does not begin with the clock
        // stopped or slowed.
        Time::setTimeScale(1);
        frames(1);
    }
}

TEST_F(Props, RotateAroundCirclesItsStartCentreWhileFacingIt) {
    struct Case {
        float speedMod;
        int frames;
        float degrees;  // about the world vertical through the centre
    };
    // The rate is 20 degrees a second for each unit of speedMod: 10 gives 200 a second or 3.33 a
    // frame, hence 360 in 108 frames and 90 in 27.
    const Case cases[] = {
        {10, 108, 360},  // a full circle in 1.8 s
        {10, 27, 90},
        {5, 108, 180},
        {0, 60, 0},  // stands still, still facing the centre
    };
    const Vec3 centre{1, 0, 2};
    const Vec3 start{6, 0, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speedMod " << c.speedMod << ", " << c.frames);
        GameObject* target = object("Target", centre);
        GameObject* o = object("Moon", start);
        auto& around = o->addComponent<RotateAround>();
        around.target = target;
        around.speedMod = c.speedMod;
        frames(1);  // the start frame turns it by one frame's angle too
        // Moved only after the first frame, which has stored the centre in `point`. Moved any
        // earlier, the target would give the circle a different centre.
        target->transform().setPosition({-20, 5, 9});  // not followed
        // One frame has already run and turned the object, so it counts towards the total.
        frames(c.frames - 1);
        const Vec3 expected = centre + Quat::angleAxis(c.degrees, Vec3::up()) * (start - centre);
        EXPECT_TRUE(vecNear(o->transform().position(), expected, 2e-3f));
        EXPECT_TRUE(faces(o, centre));
        EXPECT_TRUE(vecNear(around.point, centre));
        destroy(o);
        destroy(target);
        frames(1);
    }
}

TEST_F(Props, RotateAroundWithoutATargetStaysAsPlacedAndSaysSo) {
    GameObject* o = object("Moon", {4, 0, 0});
    o->addComponent<RotateAround>();
    frames(30);
    EXPECT_TRUE(vecNear(o->transform().position(), {4, 0, 0}, 0));
    // The message appears once although thirty frames ran without a target.
    EXPECT_EQ(Log::countContaining("RotateAround.target is not set"), 1u);
}

TEST_F(Props, SmoothMouseLookHoldsItsStartOrientationTurnedToTheLimits) {
    using Axes = SmoothMouseLook::RotationAxes;
    struct Case {
        const char* name;
        Axes axes;
        float minX, maxX, minY, maxY;
        Quat turn;  // after the start orientation
    };
    const Vec3 up{0, 1, 0}, right{1, 0, 0}, left{-1, 0, 0};
    // No mouse input is given, so both angles start at 0 and are pushed to the nearest limit: a
    // yaw range of 30 to 90 gives 30, and -90 to -45 gives -45. Pitch counts upwards, so a lower
    // limit of 10 becomes -10 about the right axis, the same as 10 about the left.
    const Case cases[] = {
        {"defaults hold the start", Axes::MouseXAndY, -360, 360, -60, 60, Quat::identity()},
        {"pitch held at its lower limit", Axes::MouseY, -360, 360, 10, 60,
         Quat::angleAxis(-10, right)},
        {"yaw only ignores the pitch limits", Axes::MouseX, 30, 90, 10, 60,
         Quat::angleAxis(30, up)},
        {"both", Axes::MouseXAndY, -90, -45, 20, 60,
         Quat::angleAxis(-45, up) * Quat::angleAxis(20, left)},
    };
    const Quat startRotation = Quat::euler(10, 70, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = object("Parent");
        // The turned parent makes local and world rotation differ, so the check below fails if the
        // component mixes them up.
        parent->transform().setRotation(Quat::euler(0, -30, 0));
        GameObject* o = World::get().createObject("Head", parent);
        o->transform().setLocalRotation(startRotation);
        auto& look = o->addComponent<SmoothMouseLook>();
        look.axes = c.axes;
        look.minimumX = c.minX;
        look.maximumX = c.maxX;
        look.minimumY = c.minY;
        look.maximumY = c.maxY;
        // This frame stores the start orientation. The knock has to come after it, or the knocked
        // pose would be taken as the start.
        frames(1);
        o->transform().setLocalRotation(Quat::euler(0, 0, 80));  // knocked off between frames
        Time::setTimeScale(0);                                   // and re-applied while paused
        frames(1);
        // The turn is multiplied after the start orientation, and in the last case yaw comes
        // before pitch. Swapping either order gives another pose.
        EXPECT_TRUE(quatNear(o->transform().localRotation(), startRotation * c.turn));
        EXPECT_TRUE(quatNear(look.originalRotation, startRotation));
        Time::setTimeScale(1);
        destroy(parent);
        frames(1);
    }
}

TEST_F(Props, SmoothMouseLookFreezesItsBodysRotation) {
    GameObject* o = object("Head");
    // The body is in place before the first frame, when the look starts up and looks for one to
    // freeze.
    auto& body = o->addComponent<Rigidbody>();
    o->addComponent<SmoothMouseLook>();
    frames(1);
    EXPECT_TRUE(body.freezeRotation);
}

// A controller that only holds `player`: its own start would reset the run.
GamePlayManager& addController(GameObject* o) {
    auto& gpm = o->addComponent<GamePlayManager>();
    gpm.setEnabled(false);
    return gpm;
}

TEST_F(Props, MyLookAtFacesWhicheverVehicleIsThePlayerAlsoWhilePaused) {
    GameObject* stale = object("OldController");
    auto& staleGpm = addController(stale);
    stale->setActive(false);
    auto& gpm = addController(object("Controller"));
    GameObject* jeep = object("Jeep", {10, 0, 0});
    GameObject* hauler = object("Hauler", {-3, 4, 8});
    gpm.player = jeep;

    GameObject* sign = object("Sign", {0, 1, 0});
    auto& look = sign->addComponent<MyLookAt>();
    // Points at an inactive controller without a player, so the sign can only face the jeep if it
    // switches to the active one.
    look.gpm = &staleGpm;
    frames(1);
    EXPECT_EQ(look.gpm.get(), &gpm) << "the active controller replaces the scene's value";
    EXPECT_TRUE(faces(sign, jeep->transform().position()));
    // The jeep is 10 away and 1 lower, so facing it tips the sign's up axis by about 0.1. The
    // tolerance of 0.2 leaves room for that but not for a roll.
    EXPECT_TRUE(vecNear(sign->transform().up(), Vec3::up(), 0.2f)) << "world up stays up";

    Time::setTimeScale(0);
    jeep->transform().setPosition({0, 1, -6});
    frames(1);
    EXPECT_TRUE(faces(sign, jeep->transform().position()));
    // Changed while still paused: the sign must read `player` again each frame and not keep the
    // vehicle it found first.
    gpm.player = hauler;
    frames(1);
    EXPECT_TRUE(faces(sign, hauler->transform().position()));
}

TEST_F(Props, MyLookAtWithoutAControllerOrPlayerStaysAsPlacedAndSaysSoOnce) {
    GameObject* sign = object("Sign");
    sign->transform().setEulerAngles({0, 30, 0});
    sign->addComponent<MyLookAt>();
    frames(10);
    EXPECT_EQ(Log::countContaining("MyLookAt.gpm is not set"), 1u);

    auto& gpm = addController(object("Controller"));
    // This sign finds a controller, but one without a player, so it gets as far as the second
    // message, again logged once in ten frames.
    GameObject* second = object("Sign2");
    second->addComponent<MyLookAt>();
    frames(10);
    EXPECT_EQ(Log::countContaining("MyLookAt.gpm.player is not set"), 1u);
    // The second sign recovers as soon as a player is set, in spite of the message it has logged.
    gpm.player = object("Jeep", {0, 0, -5});
    frames(1);
    EXPECT_TRUE(faces(second, {0, 0, -5}));
    // The first sign started before there was a controller and does not pick up the later one, so
    // it keeps its 30 degrees.
    EXPECT_TRUE(quatNear(sign->transform().rotation(), Quat::euler(0, 30, 0)));
}

}  // namespace
}  // namespace mud::test
