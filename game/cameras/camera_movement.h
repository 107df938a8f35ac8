#pragma once

#include "engine/core/registry.h"

namespace mud::game {

// Flies a camera freely: the scroll wheel raises and advances it, the arrow keys slide it
// along the world axes, and dragging with pointer button 0 held turns it.
class CameraMovement : public Component {
public:
    static void describe(Schema<CameraMovement>& s);

    // Fixed travel speeds, not designer-set.
    float speed = 2;
    float zoomSpeed = 2;

    float minY = -45;
    float maxY = 45;
    float sensX = 100;
    float sensY = 100;

    float rotationY = 0;  // accumulated pitch, within [minY, maxY] after a drag frame
    float rotationX = 0;  // accumulated yaw, never wrapped

    void update() override;
};

}  // namespace mud::game
