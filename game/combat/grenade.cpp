#include "game/combat/grenade.h"

#include <algorithm>
#include <vector>

#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/combat/vehicle_health.h"

namespace mud::game {

void Grenade::describe(Schema<Grenade>& s) {
    s.field("delayTime", &Grenade::delayTime);
    s.field("blastRadius", &Grenade::blastRadius);
    s.field("blastForce", &Grenade::blastForce);
    s.method("explode", &Grenade::explode);
}

void Grenade::start() {
    countdown = delayTime;
}

void Grenade::update() {
    countdown -= Time::deltaTime();
    if (countdown <= 0 && !hasExploded) {
        explode();
        hasExploded = true;
    }
}

void Grenade::explode() {
    const Vec3 centre = transform().position();
    std::vector<VehicleHealth*>
        struck;  // a vehicle in range loses one health, however many colliders it has
    for (Collider* c : Physics::overlapSphere(centre, blastRadius)) {
        VehicleHealth* health = VehicleHealth::of(c->gameObject());
        if (health && std::find(struck.begin(), struck.end(), health) == struck.end()) {
            struck.push_back(health);
            health->takeHit();
        }
        // Only a body on the collider's own object: a child collider of a body is skipped,
        // and a body with several colliders in range is pushed once for each.
        auto* body = c->gameObject().getComponent<Rigidbody>();
        if (!body) continue;
        body->isKinematic = false;
        body->addExplosionForce(blastForce, centre, blastRadius, ForceMode::Force);
    }
    destroy(&gameObject());
}

}  // namespace mud::game
