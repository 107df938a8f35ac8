#pragma once

namespace mud {

// One drawn instance as the mesh shader reads it, its material's values included: a change of
// a program's constants between draws costs the software rasteriser's submitting thread more
// than a whole small draw, so nothing of a material is a uniform.
struct InstanceData {
    float model[16];
    float tint[4];  // the material's colour times the renderer's tint
    // Added to the pattern's coordinates: a big box drawn as tiles keeps one seamless pattern.
    float patternOffset[4];
    float patternColor[4];  // rgb, times the renderer's tint
    float emission[4];      // rgb
    // The pattern's layer (-1: none), the shading flags, the reflectivity, the pattern's scale.
    float material[4];
};

}  // namespace mud
