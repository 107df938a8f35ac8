#pragma once

namespace mud {

// One drawn instance as the mesh shader reads it.
struct InstanceData {
    float model[16];
    float tint[4];
    // Added to the pattern's coordinates: a big box drawn as tiles keeps one seamless pattern.
    float patternOffset[4];
};

}  // namespace mud
