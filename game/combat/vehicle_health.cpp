/*
 * Counts hits on a vehicle and puts it back at its starting pose when they run out. Weapons find
 * the component through of, then call takeHit, which updates the icons and may respawn. The count
 * is kept in GameConstants rather than here.
 */
#include "game/combat/vehicle_health.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "game/state/game_constants.h"

namespace mud::game {

void VehicleHealth::describe(Schema<VehicleHealth>& s) {
    s.field("vehicle", &VehicleHealth::vehicle);
    s.field("health", &VehicleHealth::health);
    s.method("takeHit", &VehicleHealth::takeHit);
    s.method("respawn", &VehicleHealth::respawn);
}

VehicleHealth* VehicleHealth::of(const GameObject& struck) {
    for (VehicleHealth* h : World::get().findObjectsOfType<VehicleHealth>()) {
        // Climbs from the struck object to its ancestors, so a hit on a wheel or other child finds
        // the vehicle. An unset vehicle matches nothing.
        for (const GameObject* o = &struck; o; o = o->parent()) {
            if (o == h->vehicle.get()) return h;
        }
    }
    return nullptr;
}

void VehicleHealth::start() {
    if (!vehicle) {
        logUnset("vehicle");
        return;
    }
    startPosition_ = vehicle->transform().position();
    startRotation_ = vehicle->transform().rotation();
}

void VehicleHealth::takeHit() {
    GameConstants::hitCount += 1;
    Log::info("vehicle hit: " + std::to_string(GameConstants::hitCount));
    if (health) {
        health->changeHealth();
    } else {
        logUnset("health");
    }
    // Tested after the icons are updated, since respawn zeroes the count: the fifth hit takes it
    // from 4 to 5, then back to 0.
    if (GameConstants::hitCount >= kLives) respawn();
}

void VehicleHealth::respawn() {
    GameConstants::hitCount = 0;
    if (health) {
        for (const Ref<GameObject>* icon : {&health->health1, &health->health2, &health->health3,
                                            &health->health4, &health->health5}) {
            if (*icon) (*icon)->setActive(true);
        }
    }
    if (!vehicle) return;
    vehicle->transform().setPosition(startPosition_);
    vehicle->transform().setRotation(startRotation_);
    // Without this the body would carry its old speed and spin into the starting pose.
    if (auto* body = vehicle->getComponent<Rigidbody>()) {
        body->setVelocity({});
        body->setAngularVelocity({});
    }
    Log::info("vehicle respawned");
}

}  // namespace mud::game
