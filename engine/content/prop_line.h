#pragma once

#include <string>

#include "engine/core/registry.h"

namespace mud {

// Places copies of a prefab every `spacing` metres along a line when it is created: fence
// posts and rails beside a road, street lamps along a kerb, guard stones on a cliff edge. The
// line is a terrain road's centre line (`follow`, an object with a TerrainPath) or a smooth
// line through the children of `path`; `offset` moves the copies sideways (positive to the
// right of the direction of travel). Each copy faces along the line and stands on the ground.
class PropLine : public Component {
public:
    static void describe(Schema<PropLine>& s);

    std::string prefab;
    Ref<GameObject> follow;
    Ref<GameObject> path;
    float offset = 0;
    float spacing = 5;
    float from = 0;  // metres along the line
    float to = 0;    // 0: to the end
    float yaw = 0;   // added to the heading of each copy
    Ref<GameObject> terrain;

    void awake() override;
};

}  // namespace mud
