/*
 * Builds a small scene in code, moves the player or puts colliders in the way, and reads what the
 * sensor reports after a few frames. The sensor sweeps a sphere along its forward axis and stores
 * the object and the distance of a hit on the player. A sweep that finds no player leaves both
 * fields as they were, so a test that expects nothing must start from a cleared currentHitObject.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/combat/player_detect.h"
#include "support/process_state.h"

namespace mud::test {
namespace {

using game::PlayerDetect;
constexpr float kDt = 1.0f / 60.0f;

// A sensor at the origin looking along +z, 0.5 wide in radius and 20 long, and the player's
// vehicle: a kinematic body tagged "Player" with a unit box, 10 ahead.
class Sensor : public ::testing::Test {
protected:
    void SetUp() override {
        resetEngine();
        registerPhysicsTypes();
        World& w = World::get();
        GameObject* s = w.createObject("Sensor");
        sensor = &s->addComponent<PlayerDetect>();
        sensor->sphereRadius = 0.5f;
        sensor->maxDistance = 20;
        player = w.createObject("Jeep");
        player->setTag("Player");
        player->transform().setPosition({0, 0, 10});
        auto& body = player->addComponent<Rigidbody>();
        body.isKinematic = true;
        player->addComponent<BoxCollider>();
    }
    void TearDown() override { World::get().reset(); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) World::get().frame(kDt);
    }
    // Untagged and without a Rigidbody, and wide enough at 4 by 4 to block the sweep along the
    // axis completely.
    static GameObject* wall(Vec3 at) {
        GameObject* o = World::get().createObject("Wall");
        o->transform().setPosition(at);
        o->addComponent<BoxCollider>().size = {4, 4, 0.2f};
        return o;
    }
    PlayerDetect* sensor = nullptr;
    GameObject* player = nullptr;
};

TEST_F(Sensor, FindsThePlayerAheadAndHowFarTheSphereTravelled) {
    frames(1);
    EXPECT_EQ(sensor->currentHitObject.get(), player);
    // The unit box at z 10 has its face at 9.5, and the sphere's centre stops its radius of 0.5
    // short of that, at 9.
    EXPECT_NEAR(sensor->currentHitDistance, 9, 1e-3f) << "to the box's face, less the radius";
}

TEST_F(Sensor, AColliderInTheWayKeepsTheLastDetection) {
    frames(1);
    GameObject* w = wall({0, 0, 5});
    // The player moves back behind the wall so that old and new readings differ: a sweep that got
    // through would report 11, while the kept value is 9.
    player->transform().setPosition({0, 0, 12});
    frames(3);
    EXPECT_EQ(sensor->currentHitObject.get(), player);
    EXPECT_NEAR(sensor->currentHitDistance, 9, 1e-3f);

    destroy(w);
    frames(2);
    EXPECT_NEAR(sensor->currentHitDistance, 11, 1e-3f) << "seen again once the way is clear";

    // At z 40 the player is well past maxDistance of 20, so the sweep finds nothing and the 11
    // must stay.
    player->transform().setPosition({0, 0, 40});
    frames(2);
    EXPECT_EQ(sensor->currentHitObject.get(), player) << "out of range: never cleared";
    EXPECT_NEAR(sensor->currentHitDistance, 11, 1e-3f);
}

TEST_F(Sensor, SeesAlongItsForwardAxisAsWideAsItsSphere) {
    struct Case {
        const char* name;
        Vec3 playerAt;
        float radius;
        bool seen;
    };
    // At x 3 the box spans 2.5 to 3.5, which a sphere of radius 0.5 on the axis misses and one of
    // radius 3 touches. At z 25 the face is at 24.5, while the sphere's front gets no further than
    // 20.5.
    const Case cases[] = {
        {"beside the axis", {3, 0, 10}, 0.5f, false},
        {"beside but within the width", {3, 0, 10}, 3, true},
        {"behind", {0, 0, -10}, 0.5f, false},
        {"beyond the range", {0, 0, 25}, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the player seen in the second case would still be held in the third and
        // fourth, which expect no detection.
        sensor->currentHitObject = nullptr;
        player->transform().setPosition(c.playerAt);
        sensor->sphereRadius = c.radius;
        frames(2);
        EXPECT_EQ(sensor->currentHitObject.get() == player, c.seen);
    }
}

TEST_F(Sensor, ThePlayerTagIsReadOnTheColliderAndTheBodyIsReported) {
    World& w = World::get();
    player->setTag("Untagged");
    GameObject* bumper = w.createObject("Bumper", player);
    bumper->transform().setLocalPosition({0, 0, -1});
    bumper->addComponent<BoxCollider>().size = {1, 1, 0.2f};
    frames(1);
    EXPECT_FALSE(sensor->currentHitObject) << "the body's own box is hit first, and not tagged";

    // The body object stays Untagged, so a detection now proves that the tag comes from the
    // collider and the reported object from its Rigidbody.
    bumper->setTag("Player");
    // With its own box off, the bumper is the only collider through which the player can be hit.
    player->getComponent<BoxCollider>()->setEnabled(false);
    frames(1);
    EXPECT_EQ(sensor->currentHitObject.get(), player) << "the object of the body, not the bumper";
}

TEST_F(Sensor, TheSensorNeverSeesItsOwnCharacter) {
    GameObject* s = &sensor->gameObject();
    GameObject* arm = World::get().createObject("Arm", s);
    // The arm's box spans z 2.5 to 3.5, right across the path to the player. If it counted as an
    // obstacle, as a wall does, currentHitObject would stay empty.
    arm->transform().setLocalPosition({0, 0, 3});
    arm->addComponent<BoxCollider>();
    frames(1);
    EXPECT_EQ(sensor->currentHitObject.get(), player);
}

}  // namespace
}  // namespace mud::test
