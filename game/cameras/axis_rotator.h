#pragma once

#include "engine/core/registry.h"

namespace mud::game {

// Spins an object about its own axes at a constant rate.
class AxisRotator : public Component {
public:
    static void describe(Schema<AxisRotator>& s);

    Vec3 Axis;  // degrees per second about the local X, Y and Z axes
    float smooth = 1;

    void update() override;
};

}  // namespace mud::game
