// The hazards a checkpoint releases: a flock that flies off and stones held until the player
// comes near.
#include "engine/physics_fixture.h"
#include "game/gameplay/fly_away.h"
#include "game/gameplay/proximity_release.h"

namespace mud::test {
namespace {

using game::FlyAway;
using game::ProximityRelease;
using Hazards = PhysicsScene;

TEST_F(Hazards, AFlockFliesUpAndAwayWhenReleasedAndIsGoneAfterItsLifetime) {
    GameObject* flock = object("Flock", {});
    GameObject* bird = object("Bird", {0, 0, 0}, flock);
    object("WingL", {-0.1f, 0, 0}, bird);
    GameObject* go = object("Release", {});
    // Switched off before the component is added, so its fields can be filled in before activation
    // releases the birds.
    go->setActive(false);
    auto& fly = go->addComponent<FlyAway>();
    fly.flock = flock;
    fly.direction = {1, 0, 0};
    // With no delay before take-off, the distances measured after 2 s do not vary.
    fly.maxDelay = 0;
    fly.lifetime = 4;
    seconds(1);
    EXPECT_EQ(bird->transform().position(), Vec3(0, 0, 0));  // sits until released
    go->setActive(true);
    seconds(2);
    Vec3 p = bird->transform().position();
    EXPECT_GT(p.x, 5);
    EXPECT_GT(p.y, 3);
    // Brings the flight to 4.5 s, past the lifetime of 4, when both the flock and the releasing
    // object switch themselves off.
    seconds(2.5f);
    EXPECT_FALSE(flock->activeSelf());
    EXPECT_FALSE(go->activeSelf());
}

TEST_F(Hazards, HeldStonesFallOnlyWhenThePlayerComesNear) {
    floor();
    GameObject* fall = object("Fall", {0, 0, 0});
    fall->setActive(false);
    GameObject* stone = object("Stone", {0, 5, 0}, fall);
    sphere(stone, 0.5f);
    auto& rb = body(stone, 200);
    auto& release = fall->addComponent<ProximityRelease>();
    release.radius = 20;
    release.push = {2, 0, 0};
    fall->setActive(true);
    // At 60 units the car is well outside the radius of 20, so the stone stays kinematic; the
    // later move to z 15 brings it inside.
    GameObject* car = object("Car", {0, 1, 60});
    car->setTag("Player");
    seconds(1);
    EXPECT_NEAR(stone->transform().position().y, 5, 1e-3f);
    EXPECT_TRUE(rb.isKinematic);
    car->transform().setPosition({0, 1, 15});
    seconds(1.5f);
    EXPECT_TRUE(release.released());
    EXPECT_FALSE(rb.isKinematic);
    // 1.5 s is long enough to drop from 5 to the floor, and the push along x has carried the stone
    // sideways as well.
    EXPECT_LT(stone->transform().position().y, 1);
    EXPECT_GT(stone->transform().position().x, 1);
}

}  // namespace
}  // namespace mud::test
