#pragma once

#include <vector>

#include "engine/core/ref.h"
#include "engine/math/vec.h"

namespace mud {
class GameObject;
}

namespace mud::game {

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

    // Finds the hazards live now; `ignore` (the vehicle) and its children are skipped.
    void scan(const GameObject* ignore, float dt);
    const std::vector<Hazard>& hazards() const { return hazards_; }

private:
    void add(GameObject& o, float radius, bool moving, float dt);
    std::vector<Hazard> hazards_;
    std::vector<Hazard> previous_;
};

}  // namespace mud::game
