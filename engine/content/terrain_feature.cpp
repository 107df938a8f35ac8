/*
 * Binds a landform's settings to the names used in scene data, with its shape written as a word.
 */
#include "engine/content/terrain_feature.h"

namespace mud {

void TerrainFeature::describe(Schema<TerrainFeature>& s) {
    s.field("shape", &TerrainFeature::shape, {{"Raise", Shape::Raise}, {"Level", Shape::Level}});
    s.field("radius", &TerrainFeature::radius);
    s.field("height", &TerrainFeature::height);
    s.field("falloff", &TerrainFeature::falloff);
}

}  // namespace mud
