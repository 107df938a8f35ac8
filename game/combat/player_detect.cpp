/*
 * Sweeps a sphere forward each frame and records the hit only if the first thing met is tagged
 * "Player"; anything else in front hides the player.
 */
#include "game/combat/player_detect.h"

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace mud::game {

void PlayerDetect::describe(Schema<PlayerDetect>& s) {
    s.field("sphereRadius", &PlayerDetect::sphereRadius);
    s.field("maxDistance", &PlayerDetect::maxDistance);
}

void PlayerDetect::update() {
    origin = transform().position();
    direction = transform().forward();
    // The sensor never sees the character that carries it.
    QueryFilter filter;
    filter.ignore = &gameObject();
    RaycastHit hit;
    // Cleared before the early returns, so a miss reads as not in sight while the last object and
    // distance stay.
    inSight_ = false;
    if (!Physics::sphereCast(origin, sphereRadius, direction, hit, maxDistance, filter)) return;
    if (!hit.collider->gameObject().compareTag("Player")) return;
    currentHitObject = hit.rigidbody ? &hit.rigidbody->gameObject() : &hit.collider->gameObject();
    currentHitDistance = hit.distance;
    inSight_ = true;
}

}  // namespace mud::game
