// The autopilot on a flat yard (tests/fixtures/content/scenes/AutopilotRun.json): it starts
// play as a player would, follows the route, waits for what crosses it, puts a fire out and
// gets itself out of trouble.
#include <algorithm>
#include <cmath>

#include "engine/content/line_mover.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/mobile_controls.h"
#include "game/autopilot/autopilot.h"
#include "game/machines/my_particle_system.h"
#include "game/traffic/my_way_point.h"
#include "gameplay_fixture.h"

namespace mud::game::test {
namespace {

class AutopilotRun : public GameplayTest {
protected:
    GamePlayManager* gpm = nullptr;
    Autopilot* pilot = nullptr;
    GameObject* car = nullptr;

    void SetUp() override {
        GameplayTest::SetUp();
        MobileControls::mode = MobileControls::Mode::SteeringWheel;
        GameConstants::activeLevel = 1;
        GameConstants::ActiveCar1 = true;
        load("AutopilotRun");
        gpm = World::get().findObjectOfType<GamePlayManager>();
        ASSERT_TRUE(gpm);
        pilot = &gpm->gameObject().addComponent<Autopilot>();
        pilot->dialogPause = 0.2f;
        car = World::get().find("Car");
    }
    void TearDown() override {
        MobileControls::mode = MobileControls::Mode::SteeringWheel;
        GameplayTest::TearDown();
    }
    // Runs frames until `done` or `seconds` of game time have passed; true if done.
    template <class F>
    bool runUntil(float seconds, F&& done) {
        for (int i = 0; i < static_cast<int>(seconds * 60) + 120; ++i) {
            World::get().frame(kFrame);
            if (done()) return true;
        }
        return false;
    }
    float speed() const { return car->getComponent<CarController>()->speed(); }
    Vec3 position() const { return car->transform().position(); }

    static GameObject* solidBox(const char* name, Vec3 at, Vec3 size) {
        GameObject* o = World::get().createObject(name);
        o->transform().setPosition(at);
        o->addComponent<BoxCollider>().size = size;
        return o;
    }
};

TEST_F(AutopilotRun, StartsPlayLikeAPlayerAndDrivesTheRouteToItsEnd) {
    World::get().frame(kFrame);
    EXPECT_EQ(Time::timeScale(), 0);  // the briefing is up
    ASSERT_TRUE(runUntil(2, [] { return Time::timeScale() == 1; }))
        << "the briefing was never dismissed";
    ASSERT_TRUE(runUntil(1, [&] { return pilot->mode() == Autopilot::Mode::Driving; }));
    EXPECT_EQ(MobileControls::mode, MobileControls::Mode::TouchButtons);  // through the HUD button

    float widest = 0;
    const bool arrived = runUntil(40, [&] {
        Vec3 p = position();
        // Distance from the route's two straights (x = 0 up to z = 60, then z = 84 east).
        float off = p.z < 60 ? std::fabs(p.x) : (p.x > 24 ? std::fabs(p.z - 84) : 0.0f);
        widest = std::max(widest, off);
        return pilot->progress() > pilot->routeLength() - 2 && std::fabs(speed()) < 0.3f;
    });
    EXPECT_TRUE(arrived) << "at " << position().x << ", " << position().z;
    EXPECT_LT(widest, 2.0f);
    EXPECT_EQ(pilot->resets(), 0);
}

TEST_F(AutopilotRun, WaitsForTrafficCrossingTheRoadThenGoesOn) {
    // A van shuttles across the road 40 m ahead, reaching the middle about when the car does.
    GameObject* van = solidBox("Van", {-20, 1, 40}, {2, 2, 4});
    van->addComponent<Rigidbody>().isKinematic = true;
    auto& mover = van->addComponent<LineMover>();
    mover.points = {{-20, 1, 40}, {20, 1, 40}};
    mover.mode = LineMover::Mode::PingPong;
    mover.pause = 3;
    mover.speed = 4;

    bool yielded = false;
    float closest = 1e9f;
    const bool passed = runUntil(40, [&] {
        yielded |= pilot->mode() == Autopilot::Mode::Yielding;
        Vec3 d = van->transform().position() - position();
        closest = std::min(closest, std::hypot(d.x, d.z));
        return position().z > 55;
    });
    EXPECT_TRUE(yielded);
    EXPECT_TRUE(passed);
    EXPECT_GT(closest, 3.0f) << "the car came up against the van";
}

TEST_F(AutopilotRun, StopsInFrontOfAFireAndSpraysItOut) {
    // Straight ahead of the route's end, which runs east along z = 84.
    GameObject* fire = solidBox("Fire", {88, 3, 84}, {6, 6, 6});
    auto& burning = fire->addComponent<MyParticleSystem>();
    GameObject* stages[3];
    const char* names[] = {"FireHigh", "FireMedium", "FireLow"};
    for (int i = 0; i < 3; ++i) {
        stages[i] = World::get().createObject(names[i], fire);
        stages[i]->setActive(i == 0);
    }
    burning.fireHigh = stages[0];
    burning.fireMedium = stages[1];
    burning.fireLow = stages[2];
    burning.gpm = gpm;

    bool sprayed = false;
    float closest = 1e9f;
    const bool out = runUntil(60, [&] {
        sprayed |= pilot->mode() == Autopilot::Mode::Spraying;
        closest = std::min(closest, distance(position(), fire->transform().position()));
        return !stages[0]->activeSelf() && !stages[1]->activeSelf() && !stages[2]->activeSelf();
    });
    EXPECT_TRUE(sprayed);
    EXPECT_TRUE(out) << GameConstants::hitCount << " hits";
    EXPECT_GE(GameConstants::hitCount, 101);
    EXPECT_GT(closest, 9.0f) << "the car drove into the fire";
}

TEST_F(AutopilotRun, BacksOffAndThenPressesResetWhenAWallBlocksTheWay) {
    solidBox("Wall", {0, 1.5f, 30}, {30, 3, 1});
    bool reversed = false;
    Vec3 before;
    const bool reset = runUntil(40, [&] {
        reversed |= pilot->mode() == Autopilot::Mode::Reversing;
        if (pilot->resets() == 0) before = position();
        return pilot->resets() > 0;
    });
    ASSERT_TRUE(reset);
    EXPECT_TRUE(reversed);
    // The HUD's reset: upright, three up and three along x from where it stood.
    World::get().frame(kFrame);
    EXPECT_NEAR(position().x - before.x, 3, 0.5f);
    EXPECT_GT(car->transform().up().y, 0.95f);
}

// The scan walks the scene for what may cross the road every few seconds, and skips the walk
// when no component was added since: a walker added later is still found, a destroyed one is
// dropped.
TEST_F(AutopilotRun, TheHazardScanFindsWalkersAddedLaterAndDropsDestroyedOnes) {
    HazardScan scan;
    auto scans = [&](int n) {
        for (int i = 0; i < n; ++i) scan.scan(car, 0.1f);
    };
    scans(1);
    const size_t before = scan.hazards().size();
    GameObject* sheep = World::get().createObject("Sheep");
    sheep->addComponent<MyWayPoint>();
    scans(HazardScan::kScansPerWalk);
    EXPECT_EQ(scan.hazards().size(), before + 1);
    scans(HazardScan::kScansPerWalk);  // nothing added: the last walk still holds
    EXPECT_EQ(scan.hazards().size(), before + 1);
    destroy(sheep);
    World::get().frame(kFrame);
    scans(1);
    EXPECT_EQ(scan.hazards().size(), before);
}

}  // namespace
}  // namespace mud::game::test
