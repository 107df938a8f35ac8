#pragma once

#include <vector>

#include "engine/core/ref.h"
#include "engine/math/vec.h"

namespace mud {
class GameObject;
class LineMover;
class Rigidbody;
}

namespace mud::game {

class MyWayPoint;

// What moves near the road and may cross the vehicle's path: walkers (sheep, pedestrians),
// traffic and trams on their lines, and heavy loose bodies (falling stones). Light loose props
// (crates, cones) are for ramming and are left out. Positions are remembered between scans, so
// every hazard also carries the velocity it showed since the last one.
class HazardScan {
public:
    struct Hazard {
        Ref<GameObject> object;
        Vec3 position;
        Vec3 velocity;
        float radius = 1;
        bool moving = false;
    };

    // Heavier loose bodies than this count as hazards.
    static constexpr float kHeavyBody = 80.0f;

    // Scans between two walks over the whole scene for what could be a hazard: a level
    // switches its hazards on as it goes rather than making them, and a town level has
    // thousands of objects to walk. A walk is skipped when no component was added since
    // the last: what it found is all there is, less what was destroyed.
    static constexpr int kScansPerWalk = 50;  // five seconds

    // Finds the hazards live now; `ignore` (the vehicle) and its children are skipped.
    void scan(const GameObject* ignore, float dt);
    const std::vector<Hazard>& hazards() const { return hazards_; }

private:
    void walk();
    void add(GameObject& o, float radius, bool moving, float dt);
    std::vector<Hazard> hazards_;
    std::vector<Hazard> previous_;
    std::vector<Ref<MyWayPoint>> walkers_;  // active or not
    std::vector<Ref<LineMover>> movers_;
    std::vector<Ref<Rigidbody>> bodies_;
    int scansSinceWalk_ = kScansPerWalk;
    unsigned long walkedAt_ = 0;  // World::componentsAdded() at the last walk
};

}  // namespace mud::game
