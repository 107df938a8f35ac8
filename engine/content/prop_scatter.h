#pragma once

#include <string>
#include <vector>

#include "engine/core/registry.h"

namespace mud {

// Scatters copies of a prefab over a rectangle when it is created: trees, rocks, bushes, hay
// bales. Positions come from `seed`, so every run dresses the land the same way. Copies keep
// `spacing` apart, stay `clearance` metres clear of the terrain's roads and rivers and
// `keepOutRadius` clear of each `keepOut` object, and stand on the ground; with `within` set
// they stay near the roads, where they are seen.
class PropScatter : public Component {
public:
    static void describe(Schema<PropScatter>& s);

    std::string prefab;
    int count = 20;
    int seed = 1;
    Vec3 size{100, 0, 100};  // x by z, centred on this object
    float spacing = 4;
    float clearance = 6;
    float within = 0;  // when above 0, copies stand no further than this from a road or river
    float minScale = 0.8f;
    float maxScale = 1.2f;
    bool randomYaw = true;
    float minGround = -1e9f;  // no copies on ground lower than this (lake beds)
    float maxGround = 1e9f;
    std::vector<Ref<GameObject>> keepOut;
    float keepOutRadius = 15;
    Ref<GameObject> terrain;  // the first live TerrainGenerator if empty; flat ground without one

    void awake() override;
};

}  // namespace mud
