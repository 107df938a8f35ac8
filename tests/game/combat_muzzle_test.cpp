/*
 * Steps the CombatRange scene in frames of 1/64 s and checks a cycle in which showing and hiding
 * the muzzle flash take turns. A show lights the flash and, if enough time has passed since the
 * last shot, fires: the sound plays, a line appears for 0.07 s and a body in the way gets a push.
 * Timing fields have to be set between loading and the first frame, so the tests that loop over
 * cases call SetUp again for each one. Shots are counted from outside, by watching the line come
 * on.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/line_renderer.h"
#include "game/combat/muzzle_fire.h"
#include "support/near.h"
#include "support/process_state.h"

namespace mud::test {
namespace {

using game::MuzzleFire;
// Exact in binary: timed calls and the 0.07 s shot land on predictable frames.
constexpr float kDt = 1.0f / 64.0f;
constexpr int kPerSecond = 64;

// The CombatRange fixture, with its fields open to change before the first frame starts it.
class Muzzle : public ::testing::Test {
protected:
    void SetUp() override {
        resetEngine();
        registerPhysicsTypes();
        ASSERT_EQ(SceneManager::loadNow("CombatRange"), "");
        World& w = World::get();
        shooter = w.find("Shooter")->getComponent<MuzzleFire>();
        line = w.find("Shooter")->getComponent<LineRenderer>();
        audio = w.find("Shooter")->getComponent<AudioSource>();
        flash = w.find("Shooter/Flash");
        aim = w.find("Shooter/Aim");
        crate = w.find("Crate")->getComponent<Rigidbody>();
    }
    void TearDown() override { World::get().reset(); }
    // Steps frames and counts the shots: each time the shot line comes on.
    int run(int n) {
        int shots = 0;
        for (int i = 0; i < n; ++i) {
            // Read before the frame, since a shot counts only when the line goes from off to on.
            // Two shots within 0.07 s would count as one; the shortest period used here is 0.25 s.
            const bool before = line && line->enabled();
            World::get().frame(kDt);
            if (!before && line && line->enabled()) ++shots;
        }
        return shots;
    }
    MuzzleFire* shooter = nullptr;
    Ref<LineRenderer> line;
    Ref<AudioSource> audio;
    GameObject* flash = nullptr;
    GameObject* aim = nullptr;
    Rigidbody* crate = nullptr;
};

TEST_F(Muzzle, WithShouldShowOffTheFirstHideClearsAFlashThatStartedShownAndNothingFires) {
    shooter->shouldShow = false;
    // The cycle starts in the first frame, at 1/64 s, so the hide due half a second later falls in
    // frame 33, and 32 frames leave the flash lit.
    EXPECT_EQ(run(kPerSecond / 2), 0);
    EXPECT_TRUE(flash->activeSelf()) << "until the first hide, half a second after start";
    EXPECT_EQ(run(1), 0);
    EXPECT_FALSE(flash->activeSelf());
    EXPECT_EQ(run(3 * kPerSecond), 0);
    EXPECT_FALSE(flash->activeSelf());
    // Show and hide schedule each other, so which of the two is pending depends on the moment;
    // either one proves that the cycle is alive.
    EXPECT_TRUE(shooter->isInvoking("showMuzzleFire") || shooter->isInvoking("hideMuzzleFire"))
        << "the cycle still runs";
    EXPECT_TRUE(vecNear(crate->velocity(), {}, 0));
    EXPECT_FALSE(audio->isPlaying());
}

TEST_F(Muzzle, TheFirstShowFiresAtOnceWithSoundAndABriefShotLine) {
    EXPECT_EQ(run(1), 1);
    EXPECT_TRUE(flash->activeSelf());
    EXPECT_TRUE(audio->isPlaying());
    // The first frame runs at time 1/64 s, and the default fire rate of 0.25 s is added to that.
    EXPECT_FLOAT_EQ(shooter->nextFire, kDt + 0.25f);
    run(4);
    EXPECT_TRUE(line->enabled()) << "0.07 s is not over 4/64 s after the shot";
    // Four frames after the shot make 0.0625 s, five make 0.078 s, so the line goes off in the
    // fifth.
    run(1);
    EXPECT_FALSE(line->enabled());

    // One step of a continuous 100 on a mass of 1, into the face that was hit.
    EXPECT_TRUE(vecNear(crate->velocity(), {0, 0, 100 * Time::fixedDeltaTime()}, 1e-3f));
    // This reaches frame 38: past the hide in frame 33 and before the next show in frame 65.
    run(kPerSecond / 2);
    EXPECT_FALSE(flash->activeSelf()) << "hidden half a second after the show";
}

TEST_F(Muzzle, AShowFiresOnlyWhenMoreThanFireRateHasPassedSinceTheLastShot) {
    struct Case {
        const char* name;
        float interval, fireRate;
        int seconds, shots;
    };
    // A full period is two intervals. With 0.125 there are 8 shows in 2 s, one each 0.25 s: a fire
    // rate of 0.2 lets all 8 fire, while 0.3 blocks every second one and leaves 4. At 0.25 the
    // show comes exactly at nextFire, which is not later than it, so again 4 fire.
    const Case cases[] = {
        {"the defaults fire at every show, once a second", 0.5f, 0.25f, 4, 4},
        {"a period shorter than the fire rate skips every other show", 0.125f, 0.3f, 2, 4},
        {"a period equal to the fire rate is not strictly more", 0.125f, 0.25f, 2, 4},
        {"a period longer than the fire rate fires at every show", 0.125f, 0.2f, 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloads the scene and fetches the pointers anew, so the fields below are set on a
        // shooter that has not started yet.
        SetUp();
        shooter->interval = c.interval;
        shooter->fireRate = c.fireRate;
        EXPECT_EQ(run(c.seconds * kPerSecond), c.shots);
    }
}

TEST_F(Muzzle, AShotPushesOnlyABodyItHitsAndAlwaysPlays) {
    struct Case {
        const char* name;
        Vec3 cratePosition;
        Vec3 aimEuler;
        Vec3 push;  // direction of the crate's velocity, or zero
        bool wallAhead = false;
    };
    // The push goes straight into the face that was hit, not along the shot: at a yaw of 10
    // degrees the shot leans about 0.17 toward x, yet the expected push has no x part.
    const Case cases[] = {
        {"straight ahead", {0, 1, 10}, {0, 0, 0}, {0, 0, 1}},
        {"from an angle, straight into the face", {2, 1, 10}, {0, 10, 0}, {0, 0, 1}},
        {"from above, down into the top", {0, -9, 0}, {90, 0, 0}, {0, -1, 0}},
        {"a collider without a body", {0, 1, -10}, {0, 0, 0}, {}, true},
        {"out of range", {0, 1, 60}, {0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        crate->transform().setPosition(c.cratePosition);
        if (c.wallAhead) {
            GameObject* wall = World::get().createObject("Wall");
            // The wall takes the spot the crate has in the first case, while the crate waits
            // behind the shooter and must stay still.
            wall->transform().setPosition({0, 1, 10});
            wall->addComponent<BoxCollider>().size = {4, 4, 0.5f};
        }
        aim->transform().setLocalEulerAngles(c.aimEuler);
        ASSERT_EQ(run(1), 1);
        EXPECT_TRUE(audio->isPlaying());
        // The push acts in a physics step, so two more frames pass before the velocity is read.
        run(2);
        const Vec3 v = crate->velocity();
        // For the cases without a push this needs normalized() to give zero for a zero vector.
        EXPECT_TRUE(vecNear(v.normalized(), c.push, 1e-3f));
        if (c.push.sqrLength() > 0) {
            EXPECT_NEAR(v.length(), 100 * Time::fixedDeltaTime(), 1e-3f);
        }
    }
}

TEST_F(Muzzle, APausedGameHoldsTheCycleAndTheShotLineWhereTheyAre) {
    run(2);
    ASSERT_TRUE(line->enabled());
    Time::setTimeScale(0);
    // Five seconds of paused frames would end both the line and the flash if either ran on real
    // time.
    run(5 * kPerSecond);
    EXPECT_TRUE(line->enabled());
    EXPECT_TRUE(flash->activeSelf());
    Time::setTimeScale(1);
    // One frame had passed since the shot before the pause. Three more make 4/64 s, still under
    // 0.07 s, and the next one ends it.
    run(3);
    EXPECT_TRUE(line->enabled());
    run(1);
    EXPECT_FALSE(line->enabled());
}

TEST_F(Muzzle, MissingPartsAreReportedOnceAndTheCycleGoesOn) {
    auto& bare = World::get().createObject("Bare")->addComponent<MuzzleFire>();
    bare.shouldShow = true;
    // Three seconds hold three shows, so a message repeated at each show would be counted three
    // times.
    run(3 * kPerSecond);
    for (const char* field : {"laserLine", "gunAudio", "fpsCam", "muzzleFire"}) {
        EXPECT_EQ(Log::countContaining(std::string("MuzzleFire.") + field + " is not set"), 1u)
            << field;
    }
    EXPECT_TRUE(bare.isInvoking("showMuzzleFire") || bare.isInvoking("hideMuzzleFire"));
    // The third show comes at about 2.02 s and moves nextFire to about 2.27, which it could not
    // reach if the missing parts had stopped the cycle.
    EXPECT_GT(bare.nextFire, 2) << "shows kept coming and taking their turn to fire";
}

}  // namespace
}  // namespace mud::test
