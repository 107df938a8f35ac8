#pragma once

#include <vector>

#include "engine/core/registry.h"
#include "engine/math/vec.h"

namespace mud {

// A flat band through points, facing the camera. Enabling and disabling the component shows
// and hides it.
class LineRenderer : public Component {
public:
    static void describe(Schema<LineRenderer>& s);
    std::vector<Vec3> points;
    float width = 0.05f;
    Color color{1, 0.9f, 0.4f, 1};
    bool useWorldSpace = false;  // false: points are in the object's space
};

}  // namespace mud
