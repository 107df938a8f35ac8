/*
 * Computes each bird's position from its start point and the time since release instead of adding
 * up steps, so the frame rate does not change the path. onEnable records the birds and draws their
 * random values, and update moves them until lifetime runs out. Enabling the object again starts a
 * new flight from wherever the birds are then.
 */
#include "game/gameplay/fly_away.h"

#include <cmath>

#include "engine/core/time.h"

namespace mud::game {
namespace {

constexpr float kWingSwing = 35;  // degrees either side

// Advances state with unsigned wrap-around and scales its top 24 bits to a value from 0 up to, but
// not including, 1.
float unit(unsigned& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
}

void flap(GameObject& bird, float angle) {
    if (GameObject* l = bird.find("WingL")) l->transform().setLocalEulerAngles({0, 0, angle});
    if (GameObject* r = bird.find("WingR")) r->transform().setLocalEulerAngles({0, 0, -angle});
}

}  // namespace

void FlyAway::describe(Schema<FlyAway>& s) {
    s.field("flock", &FlyAway::flock);
    s.field("direction", &FlyAway::direction);
    s.field("speed", &FlyAway::speed);
    s.field("climb", &FlyAway::climb);
    s.field("scatter", &FlyAway::scatter);
    s.field("maxDelay", &FlyAway::maxDelay);
    s.field("flapRate", &FlyAway::flapRate);
    s.field("lifetime", &FlyAway::lifetime);
    s.field("seed", &FlyAway::seed);
}

void FlyAway::onEnable() {
    elapsed_ = 0;
    birds_.clear();
    unsigned rng = static_cast<unsigned>(seed) * 747796405u + 1u;
    Vec3 along = Vec3(direction.x, 0, direction.z).normalized();
    Vec3 side = cross(Vec3::up(), along);
    GameObject& birds = flock ? *flock : gameObject();
    for (size_t i = 0; i < birds.childCount(); ++i) {
        GameObject* bird = birds.child(i);
        // Braces evaluate left to right, so each bird draws side, delay and phase in that order;
        // reordering them changes the flight a seed gives. A draw of 0.75 with scatter 2 puts the
        // bird 1 unit to the side.
        Bird b{bird, bird->transform().position(), side * ((unit(rng) * 2 - 1) * scatter),
               unit(rng) * maxDelay, unit(rng)};
        if (along.sqrLength() > 0) bird->transform().setRotation(Quat::lookRotation(along));
        birds_.push_back(b);
    }
}

void FlyAway::update() {
    elapsed_ += Time::deltaTime();
    if (elapsed_ >= lifetime) {
        if (flock) flock->setActive(false);
        gameObject().setActive(false);
        return;
    }
    Vec3 along = Vec3(direction.x, 0, direction.z).normalized();
    for (Bird& b : birds_) {
        if (!b.object) continue;
        float t = std::max(elapsed_ - b.delay, 0.0f);
        // Speeds up over the first second, as a bird leaving the ground does.
        float run = t < 1 ? 0.5f * t * t : t - 0.5f;
        // The two forms of run meet at t = 1 with 0.5. At speed 7 a bird has covered 3.5 after one
        // second and 10.5 after two; the sideways part stops growing after the first.
        Vec3 p = b.start + along * (speed * run) + b.side * std::min(t, 1.0f) +
                 Vec3::up() * (climb * run);
        b.object->transform().setPosition(p);
        float beat = t > 0 ? std::sin((elapsed_ * flapRate + b.phase) * 2 * kPi) : 0;
        flap(*b.object, beat * kWingSwing);
    }
}

}  // namespace mud::game
