// Triggers in the physics world (see physics_world.cpp for the whole map):
//
//   overlaps   the trigger pairs touching after a step, and the ones new since the last
//   messages   onTriggerEnter to both sides' objects

#include "engine/physics/physics_internal.h"

namespace mud {

// --- overlaps ----------------------------------------------------------------------------

std::vector<PhysicsWorld::Impl::TriggerEvent> PhysicsWorld::Impl::findTriggerEnters() {
    using Key = std::pair<uint64_t, uint64_t>;
    // Keys hold the lower collider id first, so a pair has one key whichever way round Bullet
    // reports it: 7 and 3 give (3, 7).
    std::vector<std::pair<Key, std::pair<Collider*, Collider*>>> found;
    int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* oa = m->getBody0();
        const btCollisionObject* ob = m->getBody1();
        if (!(oa->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) &&
            !(ob->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) {
            continue;
        }
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // Manifolds also keep points that are merely close; only a negative distance is real
            // overlap.
            if (pt.getDistance() >= 0) continue;
            Collider* ca = colliderOf(oa, pt.m_index0);
            Collider* cb = colliderOf(ob, pt.m_index1);
            if (!ca || !cb || ca == cb) continue;
            Rigidbody* ra = ca->state()->body;
            Rigidbody* rb = cb->state()->body;
            // At least one side needs a body, and two colliders of the same body never trigger
            // each other.
            if ((!ra && !rb) || ra == rb) continue;
            if (ca->id() > cb->id()) std::swap(ca, cb);
            found.push_back({{ca->id(), cb->id()}, {ca, cb}});
        }
    }
    // A pair touching at several points is one overlap: the same key is the same colliders.
    std::sort(found.begin(), found.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const auto& x, const auto& y) { return x.first == y.first; }),
                found.end());
    std::vector<TriggerEvent> enters;
    std::vector<Key> now;
    now.reserve(found.size());
    for (auto& [key, pair] : found) {
        // The search needs sorted overlaps, which holds because they were filled in the order of
        // found. With (1, 2) kept from the last step, finding (1, 2) and (1, 5) reports only (1,
        // 5).
        if (!std::binary_search(overlaps.begin(), overlaps.end(), key)) {
            enters.push_back({pair.first, pair.second});
        }
        now.push_back(key);
    }
    // Replacing the whole list forgets pairs that parted, so they enter again on their next touch.
    overlaps = std::move(now);
    return enters;
}

// Called as a collider is removed, so that one registered again while still touching gets a new
// enter. Erasing keeps the order the binary search needs.
void PhysicsWorld::Impl::purgeOverlaps(uint64_t id) {
    std::erase_if(overlaps, [id](const auto& key) { return key.first == id || key.second == id; });
}

// --- messages ----------------------------------------------------------------------------

void PhysicsWorld::Impl::sendTriggerEnter(Collider& self, Collider& other) {
    // A handler may destroy the other collider, so it is looked up again before each call.
    Ref<Collider> otherRef(&other);
    auto send = [&](GameObject& o) {
        forLiveComponents(o, [&](Component& c) {
            if (Collider* x = otherRef.get()) c.onTriggerEnter(*x);
        });
    };
    GameObject& own = self.gameObject();
    Ref<GameObject> bodyObject;
    // The body's object hears the message too, unless it is the collider's own, which would hear
    // it twice.
    if (Rigidbody* b = self.state()->body; b && &b->gameObject() != &own) {
        bodyObject = &b->gameObject();
    }
    // Self may be gone after this send, so the body's object was looked up beforehand and is
    // reached through its Ref.
    send(own);
    if (GameObject* o = bodyObject.get()) send(*o);
}

}  // namespace mud
