/*
 * Checks when a grenade goes off and what its blast does to the bodies around it. The fuse tests
 * create grenades in code and watch them through a Ref, which turns false once the object is
 * destroyed. The blast test loads the CombatBlast scene, lets the fuse run out, and steps one more
 * frame before it reads velocities.
 */
#include <gtest/gtest.h>

#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/combat/grenade.h"
#include "support/near.h"
#include "support/process_state.h"

namespace mud::test {
namespace {

using game::Grenade;
constexpr float kDt = 1.0f / 60.0f;

class GrenadeBlast : public ::testing::Test {
protected:
    void SetUp() override {
        resetEngine();
        registerPhysicsTypes();
    }
    void TearDown() override { World::get().reset(); }
    static void frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) World::get().frame(dt);
    }
    // Gives null when the object or its Rigidbody is missing. The blast test dereferences the
    // result directly, so the scene must hold each name it asks for.
    static Rigidbody* body(const char* path) {
        GameObject* o = World::get().find(path);
        return o ? o->getComponent<Rigidbody>() : nullptr;
    }
};

TEST_F(GrenadeBlast, TheFuseBurnsOnGameTimeOnly) {
    struct Case {
        const char* name;
        float delay, timeScale;
        int framesBefore;  // frames that leave it unexploded
    };
    // At 1/64 s a frame, half a second lasts 32 frames, so 31 leave the grenade whole. At half
    // speed each frame burns only 1/128 s, so the 64th sets it off.
    const Case cases[] = {
        {"fuse 0 explodes in its first frame", 0, 1, 0},
        {"half a second", 0.5f, 1, 31},
        {"at half speed", 0.5f, 0.5f, 63},
    };
    const float exactFrame = 1.0f / 64;  // no rounding at the boundary
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Time::setTimeScale(c.timeScale);
        GameObject* o = World::get().createObject("Grenade");
        Ref<GameObject> grenade = o;
        o->addComponent<Grenade>().delayTime = c.delay;
        frames(c.framesBefore, exactFrame);
        // The raw pointer is used on the next line and is valid only while the Ref still holds.
        ASSERT_TRUE(grenade);
        EXPECT_FALSE(o->getComponent<Grenade>()->hasExploded);
        frames(1, exactFrame);
        EXPECT_FALSE(grenade) << "removed at the end of the frame it exploded in";
    }
}

TEST_F(GrenadeBlast, APausedGameHoldsTheFuse) {
    GameObject* o = World::get().createObject("Grenade");
    Ref<GameObject> grenade = o;
    auto& g = o->addComponent<Grenade>();
    g.delayTime = 0.1f;
    frames(1);
    Time::setTimeScale(0);
    // Ten seconds of real frames pass at time scale 0, yet the countdown may have lost only the
    // one frame stepped before the pause.
    frames(600);
    EXPECT_TRUE(grenade);
    EXPECT_NEAR(g.countdown, 0.1f - kDt, 1e-6f);
}

TEST_F(GrenadeBlast, BodiesAreFoundByTheirOwnCollidersAndPushedOncePerCollider) {
    ASSERT_EQ(SceneManager::loadNow("CombatBlast"), "");
    frames(30);  // the fuse burns out at the end of these
    ASSERT_EQ(World::get().find("Grenade"), nullptr);
    frames(1);  // the forces act in the next physics step

    // 700 x (1 - 2/5) = 420 per collider, over one step, on a mass of 2.
    const float perCollider = 700 * (1 - 2.0f / 5) * Time::fixedDeltaTime() / 2;
    EXPECT_TRUE(vecNear(body("Single")->velocity(), {-perCollider, 0, 0}, 1e-3f));
    EXPECT_TRUE(vecNear(body("Double")->velocity(), {2 * perCollider, 0, 0}, 1e-3f));

    Rigidbody* kinematic = body("Kinematic");
    // The blast must both free the body and push it: the flag alone would not show that the force
    // took effect.
    EXPECT_FALSE(kinematic->isKinematic);
    EXPECT_GT(kinematic->velocity().z, 1);

    Rigidbody* parent = body("Parent");
    EXPECT_TRUE(parent->isKinematic) << "its collider sits on a child with no body of its own";
    // A tolerance of 0 asks for a velocity of exactly zero.
    EXPECT_TRUE(vecNear(parent->velocity(), {}, 0));
    EXPECT_TRUE(body("Far")->isKinematic);
}

}  // namespace
}  // namespace mud::test
