/*
 * Sprays particles at a wall and checks what they hit, how they bounce, how many are emitted and
 * whether runs repeat. build() makes the hose and wall with a recorder on each and starts the
 * spray; tests then adjust the settings before stepping. The last test uses three sprays of its
 * own to show that reading particles() often, rarely or only at the end leads to the same state.
 */
#include <cmath>

#include "engine/physics/particle_system.h"
#include "physics_fixture.h"

namespace mud::test {
namespace {

// A hose at the origin spraying along +z at a wall 5 units away.
class PhysicsParticles : public PhysicsScene {
protected:
    // These are null until build() runs, and point into a scene that TearDown throws away.
    GameObject* hose = nullptr;
    GameObject* wall = nullptr;
    ParticleSystem* spray = nullptr;
    PhysicsRecorder* hoseLog = nullptr;
    PhysicsRecorder* wallLog = nullptr;

    void build(int seed = 1) {
        hose = object("Hose", {0, 0, 0});
        wall = object("Wall", {0, 0, 5});
        box(wall, {20, 20, 1});
        hoseLog = &hose->addComponent<PhysicsRecorder>();
        wallLog = &wall->addComponent<PhysicsRecorder>();
        spray = &hose->addComponent<ParticleSystem>();
        // Keeps the spray from starting by itself, so play() below starts it with the settings and
        // seed already in place.
        spray->playOnAwake = false;
        spray->emissionRate = 30;
        spray->startSpeed = 10;
        spray->spreadAngle = 10;
        // Far longer than the flight to the wall, about 4.5 / 10 = 0.45 s, so particles end by
        // hitting and not by age.
        spray->lifetime = 3;
        spray->collision = true;
        spray->setSeed(seed);
        spray->play();
    }
};

TEST_F(PhysicsParticles, EachParticleThatHitsIsReportedOnceToBothSides) {
    build();
    seconds(1);
    // Ends emission but leaves the particles in flight. The whole test lasts two seconds, less
    // than a lifetime, so an empty list can't come from ageing.
    spray->stop();
    seconds(1);                               // let the last ones arrive
    EXPECT_TRUE(spray->particles().empty());  // every one hit and died
    long hits = spray->collisionCount();
    // One second at 30 per second, with one particle of slack for where the first and last
    // emission fall.
    EXPECT_NEAR(static_cast<double>(hits), 30.0, 1.0);
    EXPECT_EQ(static_cast<long>(hoseLog->particles.size()), hits);
    EXPECT_EQ(static_cast<long>(wallLog->particles.size()), hits);
    EXPECT_EQ(hoseLog->particles.front(), "Wall");
    EXPECT_EQ(wallLog->particles.front(), "Hose");
}

TEST_F(PhysicsParticles, TriggersAndTheCarryingBodyAreSeenThrough) {
    build();
    box(object("Mist", {0, 0, 2}), {20, 20, 1}, true);
    // The hose rides on a body whose collider surrounds the nozzle.
    body(hose).isKinematic = true;
    // Particles start inside this sphere, so without skipping the hose's own body they would hit
    // it at once.
    sphere(hose, 1);
    seconds(1);
    // With 0.45 s of flight, about 16 of the 30 particles arrive within the second.
    EXPECT_GT(wallLog->particles.size(), 10u);
    for (auto& n : hoseLog->particles) EXPECT_EQ(n, "Wall");
}

TEST_F(PhysicsParticles, BouncingParticlesLiveOnAndGravityBendsThem) {
    build();
    spray->bounce = 0.5f;
    spray->gravityModifier = 1;
    spray->startSpeed = 20;
    // At speed 20 the first particles arrive after about 0.23 s and come back at roughly half
    // speed, so some are still on their way back when checked.
    seconds(0.5f);
    ASSERT_GT(spray->collisionCount(), 0);
    bool cameBack = false;
    for (auto& p : spray->particles()) cameBack |= p.velocity.z < 0;
    EXPECT_TRUE(cameBack);
    // The wall's near face is at 4.5; a particle beyond it would have passed through.
    for (auto& p : spray->particles()) EXPECT_LT(p.position.z, 4.5f);
}

TEST_F(PhysicsParticles, TheSameSeedGivesTheSameSpray) {
    auto run = [&](int seed) {
        build(seed);
        // Short enough that nothing reaches the wall: at speed 10 the particles are at most about
        // 3 units out, so the positions show the seed's effect alone.
        seconds(0.3f);
        std::vector<Vec3> out;
        for (auto& p : spray->particles()) out.push_back(p.position);
        // Starts each run in a fresh world. The positions are copied out first, since the spray
        // goes with the old one.
        TearDown();
        SetUp();
        return out;
    };
    auto a = run(3), b = run(3), c = run(4);
    // Two empty sprays would also compare equal.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(PhysicsParticles, EmissionFollowsRateBurstAndLimit) {
    build();
    spray->collision = false;
    // build() has already started the spray; stopping and clearing it gives the new burst and rate
    // a clean start.
    spray->stop();
    spray->clear();
    spray->burstCount = 5;
    spray->emissionRate = 0;
    spray->play();
    // The burst comes out inside play(), before any frame has run.
    EXPECT_EQ(spray->particles().size(), 5u);
    spray->maxParticles = 7;
    spray->emit(10);
    // Five are alive and ten more asked for, but the limit cuts the total to seven.
    EXPECT_EQ(spray->particles().size(), 7u);
    Time::setTimeScale(0);
    frames(10);
    EXPECT_EQ(spray->particles()[0].age, 0);  // frozen with the game
    Time::setTimeScale(1);
    seconds(3.1f);
    // With a rate of 0 nothing replaces the seven once they pass their lifetime of 3.
    EXPECT_TRUE(spray->particles().empty());
    EXPECT_TRUE(spray->isPlaying());  // looping
}

// Rain moves only when looked at: watched every frame, looked at now and then, or left alone
// past the steps it keeps, a spray ends in the same place, size and colour.
TEST_F(PhysicsParticles, ASprayThatHitsNothingEndsTheSameHoweverOftenItIsWatched) {
    build();
    spray->stop();
    spray->clear();
    auto rain = [&](const char* name) {
        GameObject* o = object(name, {0, 20, 0});
        o->transform().setEulerAngles({90, 0, 0});
        auto& ps = o->addComponent<ParticleSystem>();
        ps.playOnAwake = false;
        ps.emissionRate = 200;
        ps.startSpeed = 8;
        ps.coneRadius = 0.5f;
        ps.lifetime = 1.7f;
        ps.gravityModifier = 0.5f;
        ps.startSize = 0.1f;
        ps.endSize = 0.3f;
        ps.startColor = {1, 1, 1, 1};
        ps.endColor = {0.2f, 0.4f, 1, 0.1f};
        // All three share one seed, so any difference at the end comes from how they were read.
        ps.setSeed(9);
        ps.play();
        return &ps;
    };
    ParticleSystem* watched = rain("Watched");
    ParticleSystem* glanced = rain("Glanced");
    ParticleSystem* ignored = rain("Ignored");
    for (int frame = 1; frame <= 900; ++frame) {  // longer than the steps a system keeps
        frames(1);
        for (ParticleSystem* ps : {watched, glanced, ignored}) {
            // Changes made in mid-run must apply from this frame on, also for a spray that hasn't
            // worked out its earlier steps yet.
            if (frame == 450) ps->gameObject().transform().setPosition({3, 25, 1});
            if (frame == 600) ps->gravityModifier = 2;
            if (frame == 700) ps->startSpeed = 12, ps->spreadAngle = 40, ps->coneRadius = 1;
        }
        // The call to particles() is itself the look; the ignored spray gets its first one after
        // the loop.
        ASSERT_FALSE(watched->particles().empty());
        if (frame % 97 == 0) {
            ASSERT_FALSE(glanced->particles().empty());
        }
    }
    auto state = [](const ParticleSystem& ps) {
        std::vector<float> out;
        for (const auto& p : ps.particles()) {
            out.insert(out.end(), {p.position.x, p.position.y, p.position.z, p.velocity.y, p.age,
                                   p.size, p.color.g, p.color.a});
        }
        return out;
    };
    // A lifetime of 1.7 s is 102 frames, so the survivors were born after about frame 798, past
    // the last change. They match only if emission and random numbers stayed in step throughout.
    const std::vector<float> expected = state(*watched);
    // Eight floats per particle, so over 100 particles; 200 per second for 1.7 s gives about 340.
    EXPECT_GT(expected.size(), 100u * 8);
    EXPECT_EQ(state(*glanced), expected);
    EXPECT_EQ(state(*ignored), expected);
}

}  // namespace
}  // namespace mud::test
