/*
 * Walks a measured line and stands copies of a prefab at regular distances along it. awake() takes
 * the line from follow if that is set and otherwise from path's children, then works out position,
 * ground height and heading copy by copy. The copies become children of this object but are placed
 * in world space. Without a prefab or a usable line it logs an error and places nothing.
 */
#include "engine/content/prop_line.h"

#include <cmath>

#include "engine/content/ground_snap.h"
#include "engine/content/polyline.h"
#include "engine/content/terrain_generator.h"
#include "engine/content/terrain_path.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"

namespace mud {

namespace {
// Metres between copies: a line of at most a few thousand, and a step that always moves on.
constexpr float kMinSpacing = 0.25f;
constexpr float kMaxSpacing = 100000.0f;
}  // namespace

void PropLine::describe(Schema<PropLine>& s) {
    s.field("prefab", &PropLine::prefab);
    s.field("follow", &PropLine::follow);
    s.field("path", &PropLine::path);
    s.field("offset", &PropLine::offset);
    s.field("spacing", &PropLine::spacing, kMinSpacing, kMaxSpacing);
    s.field("from", &PropLine::from);
    s.field("to", &PropLine::to);
    s.field("yaw", &PropLine::yaw);
    s.field("terrain", &PropLine::terrain);
}

void PropLine::awake() {
    if (prefab.empty() || spacing <= 0) {
        Log::error(gameObject().path() + ": PropLine needs a prefab and a positive spacing");
        return;
    }
    TerrainGenerator* ground = GroundSnap::resolve(terrain);
    Polyline line;
    if (follow) {
        auto* road = follow->getComponent<TerrainPath>();
        if (!road) {
            Log::error(gameObject().path() + ": PropLine.follow has no TerrainPath");
            return;
        }
        line = road->centreLine();
    } else if (path) {
        std::vector<Vec3> points;
        for (size_t i = 0; i < path->childCount(); ++i)
            points.push_back(path->child(i)->transform().position());
        line = Polyline::smooth(points);
    }
    if (line.empty()) {
        Log::error(gameObject().path() + ": PropLine has no line to follow (follow or path)");
        return;
    }
    const float end = to > 0 ? std::min(to, line.length()) : line.length();
    int index = 0;
    // The slack keeps the copy at the far end when repeated additions overshoot by a rounding
    // error: 20 m at a spacing of 5 gives copies at 0, 5, 10, 15 and 20.
    for (float s = std::max(from, 0.0f); s <= end + 1e-3f; s += spacing) {
        Vec3 dir = line.directionAt(s);
        // Up cross forward points right: travelling along +z gives +x.
        Vec3 right = cross(Vec3::up(), dir).normalized();
        Vec3 p = line.pointAt(s) + right * offset;
        // Sampled after the sideways shift, so on a slope the copy stands on the ground beneath
        // itself, not at the centre line's height.
        p.y = ground ? ground->heightAt(p) : transform().position().y;
        GameObject* copy = SceneManager::instantiatePrefab(prefab, &gameObject());
        if (!copy) return;
        char name[16];
        std::snprintf(name, sizeof name, "_%03d", index++);
        copy->setName(copy->name() + name);
        copy->transform().setPosition(p);
        float heading = std::atan2(dir.x, dir.z) * kRad2Deg;
        copy->transform().setRotation(Quat::euler(0, heading + yaw, 0));
    }
}

}  // namespace mud
