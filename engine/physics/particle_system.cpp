/*
 * Emits particles, ages them every step and puts off the costly rest until it is needed. Without
 * collision a step only adds to the ages and queues its time and gravity; catchUp() later draws
 * the waiting start values and replays the queue. With collision each particle is moved at once by
 * a ray cast, and the hits are reported after the step. particles_ and lives_ run in parallel from
 * head_, seeds_ points into them by index, and clock_ tells which queued steps a particle still
 * lacks, so whatever moves or removes entries must keep all of these in agreement.
 */
#include "engine/physics/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace mud {

namespace {

constexpr float kBounceLift = 0.01f;  // keeps a bounced particle off the surface it hit
constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;
// The number of random01() calls drawSeeds() makes for one particle. spawn() skips the generator
// ahead by as many, so the two must change together.
constexpr int kDrawsPerParticle = 4;

void sendParticleCollision(GameObject& to, GameObject& other) {
    // Handlers may destroy components or either object, so the targets are gathered as references
    // first and each is looked up again before its call.
    Ref<GameObject> otherRef(&other);
    std::vector<Ref<Component>> targets;
    for (size_t i = 0; i < to.componentCount(); ++i) {
        if (to.component(i)->isActiveAndEnabled()) targets.emplace_back(to.component(i));
    }
    for (auto& t : targets) {
        Component* c = t.get();
        GameObject* o = otherRef.get();
        if (c && o && c->isActiveAndEnabled()) c->onParticleCollision(*o);
    }
}

}  // namespace

void ParticleSystem::describe(Schema<ParticleSystem>& s) {
    s.field("playOnAwake", &ParticleSystem::playOnAwake);
    s.field("looping", &ParticleSystem::looping);
    s.field("duration", &ParticleSystem::duration);
    s.field("emissionRate", &ParticleSystem::emissionRate);
    s.field("burstCount", &ParticleSystem::burstCount);
    s.field("maxParticles", &ParticleSystem::maxParticles);
    s.field("startSpeed", &ParticleSystem::startSpeed);
    s.field("startSize", &ParticleSystem::startSize);
    s.field("endSize", &ParticleSystem::endSize);
    s.field("lifetime", &ParticleSystem::lifetime);
    s.field("startColor", &ParticleSystem::startColor);
    s.field("endColor", &ParticleSystem::endColor);
    s.field("spreadAngle", &ParticleSystem::spreadAngle);
    s.field("coneRadius", &ParticleSystem::coneRadius);
    s.field("gravityModifier", &ParticleSystem::gravityModifier);
    s.field("collision", &ParticleSystem::collision);
    s.field("bounce", &ParticleSystem::bounce);
    s.field("seed", &ParticleSystem::seed);
    s.method("play", &ParticleSystem::play);
    s.method("stop", &ParticleSystem::stop);
    s.method("clear", &ParticleSystem::clear);
    s.method("emit", &ParticleSystem::emit);
}

void ParticleSystem::awake() {
    setSeed(seed);
    if (playOnAwake) play();
}

void ParticleSystem::setSeed(int s) {
    seed = s;
    // The stream restarts here, and only here: assigning `seed` directly after awake() does not
    // change the draws. The cast through 32 bits keeps a negative seed from being sign-extended.
    rng_ = static_cast<uint64_t>(static_cast<uint32_t>(s)) * kGolden + 1;
}

// splitmix64: small, fast and the same on every platform.
float ParticleSystem::random01(uint64_t& state) {
    uint64_t z = (state += kGolden);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 bits over 2^24 are exact in a float, so the result reaches 0 but stays below 1.
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

void ParticleSystem::play() {
    // Playing again while already playing must not restart the cycle or fire a second burst.
    if (playing_) return;
    playing_ = true;
    cycleTime_ = 0;
    emitDebt_ = 0;
    emit(burstCount);
}

void ParticleSystem::stop() {
    playing_ = false;
}
void ParticleSystem::clear() {
    particles_.clear();
    lives_.clear();
    // The clock and the generator run on: later particles are stamped with the current clock and
    // continue the random stream.
    head_ = 0;
    steps_.clear();
    seeds_.clear();
}

void ParticleSystem::emit(int count) {
    // Particles over the limit are dropped, not owed to a later step.
    if (count <= 0 || static_cast<int>(liveCount()) >= maxParticles) return;
    const Transform& t = transform();
    const Vec3 at = t.position();
    const Quat q = t.rotation();
    const float cosSpread = std::cos(std::clamp(spreadAngle, 0.0f, 180.0f) * kDeg2Rad);
    for (int i = 0; i < count && static_cast<int>(liveCount()) < maxParticles; ++i) {
        spawn(at, q, cosSpread);
    }
}

// The draws and the cone wait in a seed: most particles of a shower die unseen.
void ParticleSystem::spawn(Vec3 at, Quat q, float cosSpread) {
    seeds_.push_back({particles_.size(), q, cosSpread, startSpeed, coneRadius, rng_});
    // Each draw advances the state by kGolden, so this jump lands where four draws would have left
    // it. Drawing late, or not at all, leaves the next particle's numbers unchanged.
    rng_ += kGolden * kDrawsPerParticle;
    Particle p;
    p.position = at;
    // The floor keeps shade() from dividing by zero.
    p.lifetime = std::max(lifetime, 1e-3f);
    p.size = startSize;
    p.color = startColor;
    // Stamped with the clock before the current step is counted, so a particle emitted inside
    // simulate() also gets that step's motion.
    p.movedTo = clock_;
    particles_.push_back(p);
    lives_.push_back({p.age, p.lifetime});
}

void ParticleSystem::drawSeeds() const {
    for (Seed& s : seeds_) {
        if (s.index < head_) continue;  // died unseen
        // Uniform over the cone's spherical cap.
        float cosTheta = 1 - random01(s.rng) * (1 - s.cosSpread);
        float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
        float phi = 2 * kPi * random01(s.rng);
        Vec3 dir{sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
        // The square root spreads starts evenly over the disc: a draw of 0.25 gives half the
        // radius, which encloses a quarter of the area.
        float r = s.cone * std::sqrt(random01(s.rng));
        float phi2 = 2 * kPi * random01(s.rng);
        Particle& p = particles_[s.index];
        p.position = p.position + s.q * Vec3{r * std::cos(phi2), r * std::sin(phi2), 0};
        p.velocity = (s.q * dir) * s.speed;
    }
    seeds_.clear();
}

void ParticleSystem::update() {
    simulate(Time::deltaTime());
}

void ParticleSystem::simulate(float dt) {
    // Written this way round, the test also turns away a NaN.
    if (!(dt > 0)) return;
    if (playing_) {
        // Fractions carry over between steps: at 10 per second and dt = 0.016 each step owes 0.16,
        // so the seventh reaches 1.12, emits one and keeps 0.12.
        emitDebt_ += std::max(emissionRate, 0.0f) * dt;
        int n = static_cast<int>(emitDebt_);
        emitDebt_ -= static_cast<float>(n);
        emit(n);
        cycleTime_ += dt;
        if (cycleTime_ >= duration) {
            if (looping && duration > 0) {
                // The overshoot is kept so that cycles don't drift: 5.02 of a 5 second cycle
                // starts the next at 0.02.
                cycleTime_ = std::fmod(cycleTime_, duration);
                emit(burstCount);
            } else {
                playing_ = false;
            }
        }
    }

    const Vec3 g = Physics::gravity() * gravityModifier;
    std::vector<Ref<GameObject>> hits;
    size_t dying = 0;
    if (collision) {
        // Collision may have been switched on with steps still waiting; rays must start from
        // current positions and velocities.
        catchUp();
        // Spray from a vehicle must not hit the vehicle that carries it.
        QueryFilter filter;
        Rigidbody* carrier = gameObject().getComponentInParent<Rigidbody>();
        filter.ignore = carrier ? &carrier->gameObject() : &gameObject();
        for (size_t i = head_; i < particles_.size(); ++i) {
            Particle& p = particles_[i];
            Life& life = lives_[i];
            p.age = life.age += dt;
            if (life.age >= life.lifetime) {
                ++dying;
                continue;
            }
            p.velocity += g * dt;
            Vec3 step = p.velocity * dt;
            float len = step.length();
            RaycastHit hit;
            if (len > 0 && Physics::raycast(p.position, step, len, hit, filter)) {
                hits.emplace_back(&hit.collider->gameObject());
                if (bounce > 0) {
                    // Mirrors the velocity in the surface: (3, -4, 0) on a normal of (0, 1, 0)
                    // becomes (3, 4, 0), and a bounce of 0.5 leaves (1.5, 2, 0). What is left of
                    // the step after the hit is not travelled.
                    Vec3 v = p.velocity - hit.normal * (2 * dot(p.velocity, hit.normal));
                    p.velocity = v * bounce;
                    p.position = hit.point + hit.normal * kBounceLift;
                } else {
                    // Ageing it to its full lifetime lets dropDead() find it like any other dead
                    // particle.
                    p.age = life.age = life.lifetime;
                    ++dying;
                }
            } else {
                p.position += step;
            }
            shade(p);
            // One ahead of the clock, which is raised below, so catchUp() won't move this particle
            // again for the same step.
            p.movedTo = clock_ + 1;
        }
    } else {
        // Rain and smoke have nothing to hit: over a thousand particles a frame in a shower,
        // a plain loop over their ages; their motion waits for catchUp().
        for (size_t i = head_, n = lives_.size(); i < n; ++i) {
            Life& life = lives_[i];
            life.age += dt;
            dying += life.age >= life.lifetime;
        }
        steps_.push_back({dt, g});
    }
    ++clock_;
    dropDead(dying);
    // A system nobody looks at still moves its particles now and then, so that the steps
    // kept stay few; by then most of the particles they would have moved are gone.
    if (steps_.size() >= kMaxWaitingSteps) catchUp();
    collisions_ += static_cast<long>(hits.size());

    // Delivered after the step: a handler may stop, clear or deactivate this system.
    Ref<GameObject> self(&gameObject());
    for (auto& h : hits) {
        GameObject* other = h.get();
        if (!other || !self) continue;
        sendParticleCollision(*self.get(), *other);
        // Looked up again because the first round of handlers may have destroyed either object.
        if ((other = h.get()) && self) sendParticleCollision(*other, *self.get());
    }
}

void ParticleSystem::shade(Particle& p) const {
    const float f = std::min(p.age / p.lifetime, 1.0f);
    p.size = lerpf(startSize, endSize, f);
    p.color = lerp(startColor, endColor, f);
}

void ParticleSystem::catchUp() const {
    // Start velocities must be set before the replay adds gravity to them.
    drawSeeds();
    if (steps_.empty()) return;
    // steps_[0] is the step taken at this clock value: with clock_ = 10 and 3 steps waiting, first
    // is 7, and a particle with movedTo = 8 replays steps 8 and 9.
    const unsigned long first = clock_ - steps_.size();
    for (size_t i = head_, n = particles_.size(); i < n; ++i) {
        Particle& p = particles_[i];
        if (p.movedTo >= clock_) continue;
        for (unsigned long s = std::max(p.movedTo, first); s < clock_; ++s) {
            const Step& step = steps_[s - first];
            p.velocity += step.gravity * step.dt;
            p.position += p.velocity * step.dt;
        }
        p.movedTo = clock_;
        p.age = lives_[i].age;
        shade(p);
    }
    steps_.clear();
}

void ParticleSystem::dropDead(size_t dying) {
    auto dead = [this](size_t i) { return lives_[i].age >= lives_[i].lifetime; };
    // `dying` must count exactly the dead from head_ on; that count is what stops this loop before
    // the end of the vector.
    for (; dying > 0 && dead(head_); --dying) ++head_;
    // A hit, or a lifetime changed while they flew, can leave some dead behind the front.
    if (dying > 0) {
        drawSeeds();  // before the particles they point at move down
        // Closes the gaps in place, keeping the oldest-first order and moving both vectors alike.
        size_t kept = head_;
        for (size_t i = head_; i < particles_.size(); ++i) {
            if (dead(i)) continue;
            particles_[kept] = particles_[i];
            lives_[kept++] = lives_[i];
        }
        particles_.resize(kept);
        lives_.resize(kept);
    }
    // The dead front is given back once it outweighs the live particles.
    if (head_ == particles_.size()) {
        particles_.clear();
        lives_.clear();
        seeds_.clear();
        head_ = 0;
    } else if (head_ >= 64 && head_ * 2 >= particles_.size()) {
        // Erasing only when at least half is dead keeps the copying rare: 1000 entries are cut
        // once head_ reaches 500.
        const auto front = static_cast<long>(head_);
        particles_.erase(particles_.begin(), particles_.begin() + front);
        lives_.erase(lives_.begin(), lives_.begin() + front);
        std::erase_if(seeds_, [&](const Seed& s) { return s.index < head_; });
        // Seeds of the erased front are gone by now, so the subtraction can't wrap below zero;
        // index 510 becomes 10 when 500 are cut.
        for (Seed& s : seeds_) s.index -= head_;
        head_ = 0;
    }
}

}  // namespace mud
