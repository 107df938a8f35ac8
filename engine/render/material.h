#pragma once

#include <string>

#include "engine/math/vec.h"

namespace mud {

// A surface look, defined by name in content/materials.json.
struct Material {
    enum class Pattern { None, Checker, Noise, Stripes, Windows, Asphalt, Mud, Grass, Bark };
    std::string name;
    Color color{0.8f, 0.8f, 0.8f, 1};
    Pattern pattern = Pattern::None;
    Color patternColor{0.5f, 0.5f, 0.5f, 1};  // second colour of the pattern
    float patternScale = 1.0f;                // pattern repeats per world unit
    Color emission{0, 0, 0, 1};               // added unlit; bright lamps, fire, screens
    bool flatShaded = true;                   // one normal per face
    bool unlit = false;
    float reflectivity = 0.0f;  // 0..1 share of the environment tint
};

}  // namespace mud
