#pragma once

#include "engine/core/registry.h"
#include "engine/math/vec.h"

namespace mud {

// A lamp: headlights, blinkers, siren lamps, street lamps. A light on an inactive object, or
// disabled, is off. Up to 8 point and spot lights near the camera light a frame. A directional
// light stands in for the sun when no day-night cycle runs.
class Light : public Component {
public:
    enum class Type { Point, Spot, Directional };
    static void describe(Schema<Light>& s);

    Type type = Type::Point;
    Color color{1, 1, 1, 1};
    float intensity = 1.0f;
    float range = 10.0f;      // point and spot: light reaches zero here
    float spotAngle = 30.0f;  // spot: full cone angle in degrees, along the object's +z
    // Draws a small glowing disc at the lamp, so lamps read as lit from afar.
    bool halo = true;
    // A street lamp: off in daylight, on from dusk (an evening or night sky, or a day-night
    // cycle past sunset). In daylight it shows nothing and would cost every pixel it reaches.
    bool nightOnly = false;
};

}  // namespace mud
