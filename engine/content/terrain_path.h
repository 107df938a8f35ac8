#pragma once

#include "engine/content/polyline.h"
#include "engine/core/registry.h"

namespace mud {

// A road or a river laid into a generated terrain. Its control points are the children of
// `route` (a level's route, so the road and the autopilot share one line), or its own children
// when `route` is empty. The terrain levels the ground under a road to a smoothed profile and
// carves a channel under a river, then hands this object's MeshRenderer ("road" mesh) its
// centre line at the surface: the mud track, or the water.
class TerrainPath : public Component {
public:
    enum class Kind { Road, River };
    static void describe(Schema<TerrainPath>& s);

    Kind kind = Kind::Road;
    Ref<GameObject> route;
    float width = 8;
    float shoulder = 8;     // ground blends back to its own shape over this many metres
    float depth = 2.5f;     // river: bed below the water surface
    float lift = 0.06f;     // ribbon above the ground (road) or the bed (river: water depth)
    float smoothing = 30;   // metres over which the height profile is averaged
    bool snapRoute = true;  // road: move the route's points onto the surface

    // The control points in world space.
    std::vector<Vec3> controlPoints() const;
    // The centre line at the surface, once the terrain has been generated.
    const Polyline& centreLine() const { return line_; }

private:
    friend class TerrainGenerator;
    Polyline line_;
};

}  // namespace mud
