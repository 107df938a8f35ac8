#include "engine/content/content_types.h"

#include "engine/content/activate_with.h"
#include "engine/content/city_grid.h"
#include "engine/content/ground_snap.h"
#include "engine/content/line_mover.h"
#include "engine/content/prop_line.h"
#include "engine/content/prop_scatter.h"
#include "engine/content/terrain_feature.h"
#include "engine/content/terrain_generator.h"
#include "engine/content/terrain_path.h"
#include "engine/content/wheel_effects.h"
#include "engine/core/registry.h"

namespace mud {

// The terrain generates before anything that stands on it starts; it also generates on
// demand, so this order is a default, not a requirement.
constexpr int kTerrainOrder = -50;

void registerContentTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    Registry& r = Registry::get();
    r.add<TerrainGenerator>("TerrainGenerator", kTerrainOrder);
    r.add<TerrainFeature>("TerrainFeature");
    r.add<TerrainPath>("TerrainPath");
    r.add<GroundSnap>("GroundSnap");
    r.add<PropScatter>("PropScatter");
    r.add<PropLine>("PropLine");
    r.add<CityGrid>("CityGrid");
    r.add<LineMover>("LineMover");
    r.add<ActivateWith>("ActivateWith");
    r.add<WheelEffects>("WheelEffects");
}

}  // namespace mud
