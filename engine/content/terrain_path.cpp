/*
 * Binds the path's fields to their schema names and reads the direct children of a holder object
 * as a list of points.
 */
#include "engine/content/terrain_path.h"

namespace mud {

void TerrainPath::describe(Schema<TerrainPath>& s) {
    s.field("kind", &TerrainPath::kind, {{"Road", Kind::Road}, {"River", Kind::River}});
    s.field("route", &TerrainPath::route);
    s.field("width", &TerrainPath::width);
    s.field("shoulder", &TerrainPath::shoulder);
    s.field("depth", &TerrainPath::depth);
    s.field("lift", &TerrainPath::lift);
    s.field("smoothing", &TerrainPath::smoothing);
    s.field("snapRoute", &TerrainPath::snapRoute);
}

std::vector<Vec3> TerrainPath::controlPoints() const {
    const GameObject& holder = route ? *route : gameObject();
    std::vector<Vec3> points;
    points.reserve(holder.childCount());
    for (size_t i = 0; i < holder.childCount(); ++i) {
        // Points come out in child order, so the order of the children matters; a holder without
        // children gives an empty vector.
        points.push_back(holder.child(i)->transform().position());
    }
    return points;
}

}  // namespace mud
