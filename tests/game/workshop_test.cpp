/*
 * Tests three scene components by running frames of a small physics scene and reading back
 * transforms, active flags, input source and log counts. Each fixture builds its objects in code
 * and sets the component's fields before the first frame, so the component starts with the test's
 * values. Time moves forward only through the frame and second helpers, which is why expectations
 * sit a little to either side of a deadline rather than exactly on it.
 */
#include <cmath>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/physics_fixture.h"
#include "engine/vehicle/car_controller.h"
#include "game/workshop/respawn.h"
#include "game/workshop/rocker.h"
#include "game/workshop/view_switch.h"

namespace mud::test {
namespace {

using game::Respawn;
using game::Rocker;
using game::ViewSwitch;

class WorkshopKit : public PhysicsScene {
public:
    // Brings an angle above -720 into 0 to 360, so a tiny negative error does not read as almost a
    // full turn. Callers add 0.5 first: an angle read as 359.9999 becomes 0.4999, close to the
    // expected 0.5, where comparing it with 0 would fail.
    static float wrapped(float degrees) { return std::fmod(degrees + 720.0f, 360.0f); }
};

TEST_F(WorkshopKit, TheRockerEasesBetweenItsAnglesAndKeepsTheOtherTwo) {
    // A basket arm: held at heading -90, rocked in its roll.
    GameObject* arm = object("Arm", {});
    arm->transform().setLocalEulerAngles({0, -90, 60});
    auto& rocker = arm->addComponent<Rocker>();
    rocker.axis = Rocker::Axis::Z;
    rocker.from = 40;
    rocker.to = 110;
    // One period covers the way there and back: from 40 it reaches 110 after 1 s and is at 40
    // again after 2 s. At 0.5 s and 1.5 s it is halfway, (40 + 110) / 2 = 75.
    rocker.period = 2;
    struct Case {
        float seconds;
        float z;
    };
    // Frame n has seen n frames of game time; the first frame starts the rocker at 0 s.
    const Case cases[] = {{0.5f, 75}, {1.0f, 110}, {1.5f, 75}, {2.0f, 40}};
    float done = 0;
    for (const Case& c : cases) {
        // Case times count from the start, so only the difference to the previous case is run.
        seconds(c.seconds - done);
        done = c.seconds;
        const Vec3 e = arm->transform().localEulerAngles();
        EXPECT_NEAR(e.z, c.z, 0.5f) << "at " << c.seconds << " s";
        // The heading of -90 reads back as 270.
        EXPECT_NEAR(e.y, 270, 1e-3f);
        EXPECT_NEAR(wrapped(e.x + 0.5f), 0.5f, 1e-3f);
    }
}

TEST_F(WorkshopKit, TheRockerStandsStillWhilePaused) {
    GameObject* joint = object("Joint", {});
    auto& rocker = joint->addComponent<Rocker>();
    rocker.axis = Rocker::Axis::Z;
    rocker.from = 10;
    rocker.to = 80;
    rocker.period = 3;
    seconds(1);
    const float z = joint->transform().localEulerAngles().z;
    // Proves the joint was moving before the pause; a rocker that never started would pass the
    // check below too.
    EXPECT_GT(z, 10.5f);

    Time::setTimeScale(0);
    frames(30);
    EXPECT_FLOAT_EQ(joint->transform().localEulerAngles().z, z);
    // The time scale is set through a static call and outlives the joint, so it is put back here.
    Time::setTimeScale(1);
}

TEST_F(WorkshopKit, ARockerWithoutAPeriodSaysSoOnceAndLeavesTheJointAlone) {
    GameObject* joint = object("Joint", {});
    joint->transform().setLocalEulerAngles({20, 0, 0});
    joint->addComponent<Rocker>().period = 0;
    frames(10);
    EXPECT_EQ(Log::countContaining("Rocker.period must be above 0"), 1u);
    EXPECT_NEAR(joint->transform().localEulerAngles().x, 20, 1e-3f);
}

class ViewSwitchScene : public WorkshopKit {
public:
    GameObject* views[3] = {};
    ViewSwitch* views_ = nullptr;
    CarController* car = nullptr;

    void SetUp() override {
        WorkshopKit::SetUp();
        floor();
        GameObject* jeep = object("Jeep", {0, 1, 0});
        body(jeep, 800);
        box(jeep, {1.6f, 0.8f, 3.6f});
        car = &jeep->addComponent<CarController>();
        GameObject* rig = object("Views", {});
        views_ = &rig->addComponent<ViewSwitch>();
        const char* names[] = {"Drive", "Orbit", "Free"};
        for (int i = 0; i < 3; ++i) {
            views[i] = object(names[i], {}, rig);
            // The order of insertion gives each view the number that current, show() and shown()
            // use.
            views_->views.emplace_back(views[i]);
        }
        views_->vehicle = car;
        views_->parkIn.emplace_back(views[2]);
        // Starts on the middle view, so two key presses cover both a plain step, 1 to 2, and the
        // wrap from 2 to 0.
        views_->current = 1;
    }
    int shown() const {
        int on = -1, count = 0;
        for (int i = 0; i < 3; ++i) {
            if (views[i]->activeSelf()) {
                on = i;
                ++count;
            }
        }
        return count == 1 ? on : -1;  // -1: not exactly one on
    }
    void press(Key k) {
        Input::tapKey(k);
        frames(2);
    }
};

TEST_F(ViewSwitchScene, TheKeyStepsThroughTheViewsOneAtATimeAndParksTheVehicleInFreeLook) {
    frames(1);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(car->inputSource, CarController::InputSource::Player);

    press(Key::C);
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(car->inputSource, CarController::InputSource::Code);

    press(Key::C);
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(car->inputSource, CarController::InputSource::Player);

    // A key other than the switch's own leaves the view alone.
    press(Key::X);
    EXPECT_EQ(shown(), 0);
    // Takes effect within the call, as no frame runs before the check.
    views_->next();
    EXPECT_EQ(shown(), 1);
}

TEST_F(ViewSwitchScene, ABadKeyOrViewNumberIsOneErrorLineAndTheViewStays) {
    views_->key = "Kay";
    frames(1);
    EXPECT_EQ(Log::countContaining("ViewSwitch.key 'Kay' is not a key name"), 1u);
    // Valid numbers are 0 to 2, so these two calls miss by one at either end, and each logs its
    // own line.
    views_->show(3);
    views_->show(-1);
    EXPECT_EQ(Log::countContaining("ViewSwitch has no view"), 2u);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(views_->current, 1);
}

class RespawnScene : public WorkshopKit {
public:
    Respawn* respawn = nullptr;
    GameObject* spot = nullptr;
    void SetUp() override {
        WorkshopKit::SetUp();
        spot = object("Spot", {3, 0, 4});
        respawn = &spot->addComponent<Respawn>();
        respawn->prefab = "prefabs/kit_token.json";
        respawn->delay = 1;
    }
};

TEST_F(RespawnScene, AGoneInstanceComesBackAfterTheDelayWhereTheRespawnerStands) {
    frames(1);
    ASSERT_NE(respawn->instance(), nullptr);
    EXPECT_EQ(respawn->instance()->parent(), spot);
    EXPECT_NEAR(respawn->instance()->transform().position().x, 3, 1e-4f);

    destroy(respawn->instance());
    frames(1);
    EXPECT_EQ(respawn->instance(), nullptr);
    // With the frame above, this stays just short of the 1 s delay; the next 0.2 s passes it.
    seconds(0.9f);
    EXPECT_EQ(respawn->instance(), nullptr);
    seconds(0.2f);
    ASSERT_NE(respawn->instance(), nullptr);
    EXPECT_EQ(respawn->spawned(), 2);
    EXPECT_EQ(spot->childCount(), 1u);
}

TEST_F(RespawnScene, AnInstanceIsRenewedAfterItsTimeUnderTheSameName) {
    respawn->renewAfter = 2;
    frames(1);
    GameObject* first = respawn->instance();
    seconds(1.5f);
    EXPECT_EQ(respawn->instance(), first);
    seconds(1);
    // About 2.5 s have passed and the old instance ended at 2 s, so a renewal does not wait out
    // the 1 s delay that follows a loss.
    ASSERT_NE(respawn->instance(), nullptr);
    // Counted rather than compared with the first pointer, since a new object may reuse a freed
    // address.
    EXPECT_EQ(respawn->spawned(), 2);
    EXPECT_EQ(spot->childCount(), 1u);
    EXPECT_EQ(respawn->instance()->name(), "Token");
}

TEST_F(RespawnScene, AMissingPrefabIsOneErrorLineNotOneAFrame) {
    respawn->prefab = "prefabs/no_such.json";
    // Three times the delay, so an error repeated on each retry would show up as well as one
    // repeated each frame.
    seconds(3);
    EXPECT_EQ(Log::countContaining("Respawn: "), 1u);
    EXPECT_EQ(spot->childCount(), 0u);
}

}  // namespace
}  // namespace mud::test
