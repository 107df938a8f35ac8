#pragma once

#include <memory>
#include <vector>

#include "engine/math/vec.h"

namespace mud {

// The physics benchmark's yardstick: a world of the same make-up as a scene of ours (a height
// field, static boxes, dynamic boxes and one raycast vehicle) built and stepped on Bullet
// directly, with none of our components in between.
class BulletReferenceWorld {
public:
    struct Layout {
        float width = 0, depth = 0;  // height field from the origin along +x and +z
        int columns = 0, rows = 0;
        std::vector<float> heights;  // rows x columns
        Vec3 staticSize{1, 1, 1};
        std::vector<Vec3> statics;  // centres
        Vec3 dynamicSize{1, 1, 1};
        float dynamicMass = 1;
        std::vector<Vec3> dynamics;  // centres
        Vec3 carStart;
        float carMass = 1200;
    };

    explicit BulletReferenceWorld(const Layout& layout);
    ~BulletReferenceWorld();
    BulletReferenceWorld(const BulletReferenceWorld&) = delete;
    BulletReferenceWorld& operator=(const BulletReferenceWorld&) = delete;

    // One fixed step with the car's engine force and steering set as given; the engine pulls
    // only below `topSpeed` (metres a second; 0: no limit), as our car's does.
    void step(float dt, float engineForce, float steerDegrees, float topSpeed = 0);
    Vec3 carPosition() const;
    float carSpeed() const;  // metres a second

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace mud
