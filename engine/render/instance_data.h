#pragma once

#include "engine/math/vec.h"

namespace mud {

// One drawn instance as the mesh shader reads it, its material's values included: a change of
// a program's constants between draws costs the software rasteriser's submitting thread more
// than a whole small draw, so nothing of a material is a uniform. Every vector here is fetched
// for every vertex, so it is packed tight.
struct InstanceData {
    float rows[12];  // the model matrix's first three rows (the fourth is 0, 0, 0, 1)
    float tint[4];   // the material's colour times the renderer's tint
    // xyz: added to the pattern's coordinates (a big box drawn as tiles keeps one seamless
    // pattern); w: the pattern's scale.
    float patternOffset[4];
    float patternColor[4];  // rgb times the renderer's tint; a: the pattern's layer (-1: none)
    // rgb; a: the shading flags plus the reflectivity (below 1) as the fraction.
    float emission[4];

    void setModel(const Mat4& m) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) rows[r * 4 + c] = m.m[c * 4 + r];
        }
    }
    Mat4 model() const {
        Mat4 m;  // its fourth row stays 0, 0, 0, 1
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) m.m[c * 4 + r] = rows[r * 4 + c];
        }
        return m;
    }
};

}  // namespace mud
