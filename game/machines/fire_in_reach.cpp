/*
 * Checks every frame whether some burning fire lies within reach of the player's vehicle and
 * passes the answer to the button's pulse. The answer starts as false each time, so with no
 * vehicle or no fire the pulse stops.
 */
#include "game/machines/fire_in_reach.h"

#include "engine/core/world.h"
#include "game/machines/my_particle_system.h"

namespace mud::game {

void FireInReach::describe(Schema<FireInReach>& s) {
    s.field("button", &FireInReach::button);
    s.field("reach", &FireInReach::reach);
}

void FireInReach::update() {
    inReach_ = false;
    if (!car_ || !car_->activeInHierarchy()) car_ = World::get().findWithTag("Player");
    if (const GameObject* car = car_.get()) {
        const Vec3 at = car->transform().position();
        for (const MyParticleSystem* fire : World::get().findObjectsOfType<MyParticleSystem>()) {
            Vec3 to = fire->transform().position() - at;
            to.y = 0;
            if (fire->burning() && to.length() <= reach) inReach_ = true;
        }
    }
    if (button) button->pulse = inReach_;
}

void FireInReach::onDisable() {
    // No update follows to clear the pulse, so it is cleared here.
    inReach_ = false;
    if (button) button->pulse = false;
}

}  // namespace mud::game
