#pragma once

#include <vector>

#include "engine/math/vec.h"

namespace mud {

class Collider;
class GameObject;
class Rigidbody;

struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the collider's attached body, or null
    Vec3 point;
    Vec3 normal;
    float distance = 0;  // along the ray; for a sphere sweep, how far the sphere travelled
};

// Which colliders a query sees. Triggers are skipped unless asked for.
struct QueryFilter {
    bool includeTriggers = false;
    // Colliders on this object and its descendants are skipped (a sensor ignoring its owner).
    const GameObject* ignore = nullptr;
};

// Queries against the colliders in the physics world, and its global settings. Queries see
// colliders where the last physics step left them, plus colliders added or removed since;
// syncTransforms() first also picks up objects moved by code in this frame.
class Physics {
public:
    // First hit along `direction` (normalised here) within `maxDistance`.
    static bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                        bool includeTriggers = false);
    static bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                        const QueryFilter& filter);
    // Every hit along the ray, nearest first.
    static std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                              const QueryFilter& filter = {});
    // First collider a sphere of `radius` meets when swept from `origin` along `direction`.
    // Colliders the sphere already overlaps at its start are not reported.
    static bool sphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit,
                           float maxDistance, const QueryFilter& filter = {});
    // Every collider overlapping the sphere, in a stable order (creation order).
    static std::vector<Collider*> overlapSphere(Vec3 centre, float radius,
                                                const QueryFilter& filter = {});

    static Vec3 gravity();
    static void setGravity(Vec3 g);  // default (0, -9.81, 0)
    static void syncTransforms();
    // Number of fixed steps run since start (tests and benchmarks).
    static long stepCount();
};

// Registers the physics component types and adds the physics system to the world.
void registerPhysicsTypes();

}  // namespace mud
