#pragma once

#include "engine/core/registry.h"

namespace mud {

class TerrainGenerator;

// Sets objects down on a generated terrain when this component is created: its children (or
// every descendant, or only its own object) move vertically so that their height above the
// ground is the local y the scene gives them. Level content placed by x and z stays on the
// ground whatever the terrain's seed makes of the hills.
class GroundSnap : public Component {
public:
    enum class Targets { Children, Descendants, Self };
    static void describe(Schema<GroundSnap>& s);

    Ref<GameObject> terrain;  // an object with a TerrainGenerator; the first live one if empty
    Targets targets = Targets::Children;
    // Also pitch each object to the slope along its heading: a bridge deck or a ramp laid on
    // a climbing road.
    bool alignToSlope = false;

    void awake() override;

    // The terrain `terrain` names, generated; or the first live one; or null.
    static TerrainGenerator* resolve(const Ref<GameObject>& terrain);
};

}  // namespace mud
