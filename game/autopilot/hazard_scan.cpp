/*
 * Builds the list of things on the road that a driver must mind: walkers, line movers and heavy
 * loose bodies. An occasional walk over the world's components collects references to candidates,
 * and each scan filters them and rebuilds the hazard list. Speeds come from comparing positions
 * with the previous scan's list, so dt must be the time since that scan.
 */
#include "game/autopilot/hazard_scan.h"

#include <algorithm>
#include <unordered_map>

#include "engine/content/line_mover.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "game/traffic/my_way_point.h"

namespace mud::game {
namespace {

constexpr float kWalkerRadius = 0.8f;
constexpr float kMovingSpeed = 0.3f;  // metres per second

// The root counts as within itself. A null root matches nothing, so nothing is ignored.
bool within(const GameObject& o, const GameObject* root) {
    for (const GameObject* p = &o; p; p = p->parent()) {
        if (p == root) return true;
    }
    return false;
}

// Half the larger horizontal extent of the object's box collider, or a fallback.
float footprint(const GameObject& o, float fallback) {
    auto* box = o.getComponent<BoxCollider>();
    if (!box) return fallback;
    Vec3 s = scale(box->size, o.transform().lossyScale());
    return std::max(s.x, s.z) * 0.5f;
}

}  // namespace

void HazardScan::walk() {
    walkedAt_ = World::get().componentsAdded();
    walkers_.clear();
    movers_.clear();
    bodies_.clear();
    // A town holds thousands of components of a few dozen types, mostly in runs of one type:
    // each type is looked up once a walk, not three times a component.
    enum : unsigned char { kWalker = 1, kMover = 2, kBody = 4 };
    std::unordered_map<const TypeInfo*, unsigned char> kinds;
    const TypeInfo* lastType = nullptr;
    unsigned char lastKind = 0;
    World::get().forEachComponent([&](Component& c) {
        // A run of one type skips even the map lookup. The kinds are bits, so one type can belong
        // to several lists.
        if (&c.typeInfo() != lastType) {
            lastType = &c.typeInfo();
            auto [at, added] = kinds.try_emplace(lastType, 0);
            if (added) {
                at->second = (asComponent<MyWayPoint>(&c) ? kWalker : 0) |
                             (asComponent<LineMover>(&c) ? kMover : 0) |
                             (asComponent<Rigidbody>(&c) ? kBody : 0);
            }
            lastKind = at->second;
        }
        if (!lastKind) return;
        if (lastKind & kWalker) walkers_.emplace_back(asComponent<MyWayPoint>(&c));
        if (lastKind & kMover) movers_.emplace_back(asComponent<LineMover>(&c));
        if (lastKind & kBody) bodies_.emplace_back(asComponent<Rigidbody>(&c));
    });
}

void HazardScan::scan(const GameObject* ignore, float dt) {
    if (++scansSinceWalk_ >= kScansPerWalk) {
        // Walks only if components were added since the last walk. Removals need none, as dead
        // references are skipped below; a new hazard may go unnoticed until the counter comes
        // round.
        if (walkedAt_ != World::get().componentsAdded()) walk();
        scansSinceWalk_ = 0;
    }
    // add() looks up old positions here, so the old list must be kept before the new one is
    // filled.
    previous_ = std::move(hazards_);
    hazards_.clear();
    for (const Ref<MyWayPoint>& ref : walkers_) {
        MyWayPoint* w = ref.get();
        if (!w || !w->isActiveAndEnabled() || within(w->gameObject(), ignore)) continue;
        add(w->gameObject(), kWalkerRadius, w->go, dt);
    }
    for (const Ref<LineMover>& ref : movers_) {
        LineMover* m = ref.get();
        if (!m || !m->isActiveAndEnabled() || within(m->gameObject(), ignore)) continue;
        add(m->gameObject(), footprint(m->gameObject(), 2.5f), !m->finished(), dt);
    }
    for (const Ref<Rigidbody>& ref : bodies_) {
        Rigidbody* b = ref.get();
        if (!b || !b->gameObject().activeInHierarchy()) continue;
        if (b->isKinematic || b->mass < kHeavyBody || within(b->gameObject(), ignore)) continue;
        // Line movers were already added above; this avoids listing the object twice.
        if (b->gameObject().getComponent<LineMover>()) continue;
        float r = std::max(b->gameObject().transform().lossyScale().x, 0.5f);
        add(b->gameObject(), r, b->velocity().length() > kMovingSpeed, dt);
    }
}

void HazardScan::add(GameObject& o, float radius, bool moving, float dt) {
    Hazard h;
    h.object = &o;
    h.position = o.transform().position();
    h.radius = radius;
    auto before = std::find_if(previous_.begin(), previous_.end(),
                               [&](const Hazard& p) { return p.object.get() == &o; });
    // An object without an earlier position keeps zero velocity, so it counts as still on its
    // first scan whatever the caller passed.
    if (before != previous_.end() && dt > 0) h.velocity = (h.position - before->position) / dt;
    // Height is dropped before the speed test, so a body falling straight down is not moving. A
    // shift of 0.1 m along the ground in 0.2 s is 0.5 m/s, above the 0.3 threshold.
    h.velocity.y = 0;
    h.moving = moving && h.velocity.length() > kMovingSpeed;
    hazards_.push_back(h);
}

}  // namespace mud::game
