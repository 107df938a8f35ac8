/*
 * Keeps child bodies kinematic until a target comes near, then sets them moving once. update
 * passes from searching to waiting to released, tracked by approached_ and released_. Neither flag
 * is cleared again, so a target that leaves during the delay does not stop the release, and
 * enabling the object afterwards does not hold the bodies again.
 */
#include "game/gameplay/proximity_release.h"

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"

namespace mud::game {

namespace {
constexpr int kFramesBetweenLooks = 30;  // a vehicle is found within half a second
}  // namespace

void ProximityRelease::describe(Schema<ProximityRelease>& s) {
    s.field("targetTag", &ProximityRelease::targetTag);
    s.field("radius", &ProximityRelease::radius);
    s.field("delay", &ProximityRelease::delay);
    s.field("push", &ProximityRelease::push);
}

void ProximityRelease::onEnable() {
    if (!released_) setHeld(true);
}

void ProximityRelease::update() {
    if (released_) return;
    if (!approached_) {
        // The counter starts at 0, so the first update searches at once and later ones every 30
        // updates.
        if (--framesToLook_ <= 0) {
            framesToLook_ = kFramesBetweenLooks;
            targets_.clear();
            for (GameObject* t : World::get().findAllWithTag(targetTag)) targets_.emplace_back(t);
        }
        const Vec3 here = transform().position();
        for (const Ref<GameObject>& ref : targets_) {
            const GameObject* t = ref.get();
            if (!t || !t->activeInHierarchy() || !t->compareTag(targetTag)) continue;
            Vec3 d = t->transform().position() - here;
            // Height is ignored and squares are compared: 27 m along x and 36 m along z is exactly
            // 45 m, which counts as near.
            if (d.x * d.x + d.z * d.z <= radius * radius) approached_ = true;
        }
        if (!approached_) return;
        wait_ = delay;
    }
    // Runs in the same update as the approach, so a delay of 0 releases immediately.
    wait_ -= Time::deltaTime();
    if (wait_ > 0) return;
    released_ = true;
    setHeld(false);
}

void ProximityRelease::setHeld(bool held) {
    for (Rigidbody* body : gameObject().getComponentsInChildren<Rigidbody>(true)) {
        // The search can return this object's own body, which is neither held nor pushed.
        if (&body->gameObject() == &gameObject()) continue;
        body->isKinematic = held;
        if (!held) {
            body->wakeUp();
            body->setVelocity(push);
        }
    }
}

}  // namespace mud::game
