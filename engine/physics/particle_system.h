#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/math/vec.h"

namespace mud {

// A simulated spray of particles in world space, emitted from a cone along the object's
// forward axis. With `collision` on, each particle step is a ray cast against solid
// colliders; a hit is reported once through onParticleCollision to the components of this
// system's object (with the object hit) and of the object hit (with this system's object),
// then the particle bounces (`bounce` > 0) or dies. Seeded: the same seed and frames give
// the same particles.
class ParticleSystem : public Component {
public:
    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
        float lifetime = 1;
        float size = 0.1f;
        Color color;
        unsigned long movedTo = 0;  // steps of the system's clock its motion has had
    };

    static void describe(Schema<ParticleSystem>& s);

    bool playOnAwake = true;
    bool looping = true;
    float duration = 5;       // seconds of one emission cycle
    float emissionRate = 10;  // particles per second while emitting
    int burstCount = 0;       // emitted at once when a cycle starts
    int maxParticles = 1000;
    float startSpeed = 5;
    float startSize = 0.1f;
    float endSize = 0.1f;
    float lifetime = 2;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 1};
    float spreadAngle = 25;     // half-angle of the emission cone, degrees
    float coneRadius = 0;       // radius of the cone's base at the emitter
    float gravityModifier = 0;  // multiple of the physics gravity
    bool collision = false;
    float bounce = 0;  // 0: a particle dies on its first hit; else velocity kept
    int seed = 1;

    void play();
    void stop();   // stops emitting; live particles run out their lifetime
    void clear();  // removes every live particle
    void emit(int count);
    bool isPlaying() const { return playing_; }
    bool isAlive() const { return playing_ || !particles_.empty(); }
    void setSeed(int seed);

    // Oldest first, moved up to the last step.
    std::span<const Particle> particles() const {
        catchUp();
        return {particles_.data() + head_, particles_.size() - head_};
    }
    long collisionCount() const { return collisions_; }

    void awake() override;
    void update() override;

private:
    void simulate(float dt);
    void spawn(Vec3 at, Quat q, float cosSpread);
    static float random01(uint64_t& state);

    // What a particle's start needs beyond its emitter's position (kept in its position):
    // drawn only when someone looks, like its motion.
    struct Seed {
        size_t index;  // into particles_
        Quat q;
        float cosSpread;
        float speed;
        float cone;
        uint64_t rng;  // the generator as the particle's draws found it
    };
    void drawSeeds() const;

    struct Step {
        float dt;
        Vec3 gravity;
    };
    struct Life {
        float age;
        float lifetime;
    };
    size_t liveCount() const { return particles_.size() - head_; }
    void dropDead(size_t dying);
    void catchUp() const;
    void shade(Particle& p) const;
    static constexpr size_t kMaxWaitingSteps = 600;

    // The live particles are particles_[head_..]: the oldest die first, off the front, and
    // the vector keeps a shower's thousand particles in one block that a plain loop walks.
    // Particles that hit nothing age every step, so they die on time, but move only when
    // someone looks: a headless run never draws its rain. The steps not yet applied wait in
    // steps_ (the clock's last steps_.size() steps); catching up replays them in order, so a
    // particle ends where stepping it every frame would have left it.
    mutable std::vector<Particle> particles_;
    std::vector<Life> lives_;  // beside particles_: the ages a step walks, packed
    size_t head_ = 0;
    mutable std::vector<Step> steps_;
    mutable std::vector<Seed> seeds_;  // particles emitted but not drawn yet, oldest first
    unsigned long clock_ = 0;          // steps simulated
    bool playing_ = false;
    float cycleTime_ = 0;
    float emitDebt_ = 0;
    uint64_t rng_ = 0;
    long collisions_ = 0;
};

}  // namespace mud
