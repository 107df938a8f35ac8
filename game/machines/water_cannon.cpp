/*
 * Polls the axis and the key each frame and plays or stops the object's particles and sound when
 * the held state changes. spraying_ keeps the state last sent, so update and onDisable both go
 * through setSpraying to keep it in step.
 */
#include "game/machines/water_cannon.h"

#include "engine/audio/audio_source.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/physics/particle_system.h"

namespace mud::game {

namespace {
constexpr float kPressed = 0.5f;
}

void WaterCannon::describe(Schema<WaterCannon>& s) {
    s.field("axis", &WaterCannon::axis);
    s.field("key", &WaterCannon::key);
}

void WaterCannon::start() {
    if (!gameObject().getComponent<ParticleSystem>()) {
        Log::error(gameObject().path() + ": WaterCannon has no ParticleSystem to spray");
    }
    if (!key.empty() && keyFromName(key) == Key::None) {
        Log::error(gameObject().path() + ": WaterCannon.key '" + key + "' is not a key name");
    }
    // spraying_ starts false and update acts only on a change, so particles already playing here
    // would run on until the first press and release.
    if (auto* spray = gameObject().getComponent<ParticleSystem>()) spray->stop();
}

void WaterCannon::update() {
    bool held = (!axis.empty() && Input::getAxis(axis) > kPressed) ||
                (!key.empty() && Input::getKey(keyFromName(key)));
    if (held != spraying_) setSpraying(held);
}

void WaterCannon::onDisable() {
    if (spraying_) setSpraying(false);
}

void WaterCannon::setSpraying(bool on) {
    spraying_ = on;
    if (auto* spray = gameObject().getComponent<ParticleSystem>()) {
        if (on) {
            spray->play();
        } else {
            spray->stop();
        }
    }
    if (auto* sound = gameObject().getComponent<AudioSource>()) {
        if (on) {
            sound->play();
        } else {
            sound->stop();
        }
    }
}

}  // namespace mud::game
