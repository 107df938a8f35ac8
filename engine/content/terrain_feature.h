#pragma once

#include "engine/core/registry.h"

namespace mud {

// One landform of a generated terrain, placed as a child of the terrain object at its centre.
// A Raise adds a rounded hill (or a hollow, with a negative height) of `height` metres; a Level
// pulls the ground towards the absolute `height` inside `radius`, blending back over `falloff`
// metres: a plateau with cliffs when the falloff is short, a lake floor, a farm yard.
class TerrainFeature : public Component {
public:
    enum class Shape { Raise, Level };
    static void describe(Schema<TerrainFeature>& s);

    Shape shape = Shape::Raise;
    float radius = 50;
    float height = 20;
    float falloff = 30;  // Level only
};

}  // namespace mud
