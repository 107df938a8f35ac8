/*
 * Places objects on the terrain once, in awake, by reading ground heights under them. resolve
 * finds the terrain and has it generated first, so the heights exist whatever order components
 * wake in.
 */
#include "engine/content/ground_snap.h"

#include <cmath>

#include "engine/content/terrain_generator.h"
#include "engine/core/log.h"

namespace mud {
namespace {

constexpr float kSlopeSpan = 3.0f;  // metres either side of an object where the slope is read

// The local y is read as height above ground, then overwritten by the move, so each object may be
// snapped only once. Under a parent at height 0, local y 2 over ground at 5 ends at 7; a second
// pass would give 12.
void snap(GameObject& o, const TerrainGenerator& ground, bool align) {
    Transform& t = o.transform();
    const float above = t.localPosition().y;
    Vec3 p = t.position();
    p.y = ground.heightAt(p) + above;
    t.setPosition(p);
    if (!align) return;
    const float heading = t.eulerAngles().y;
    const Vec3 ahead = Quat::euler(0, heading, 0) * Vec3::forward() * kSlopeSpan;
    // Heights 3 m ahead and behind give the slope over 6 m, so a rise of 6 pitches the object by
    // -45 degrees. The heading is kept and any roll is dropped.
    const float rise = ground.heightAt(p + ahead) - ground.heightAt(p - ahead);
    const float pitch = -std::atan2(rise, 2 * kSlopeSpan) * kRad2Deg;  // nose up is negative
    t.setRotation(Quat::euler(pitch, heading, 0));
}

// Parents go before their children, because moving a parent afterwards would carry the children
// off the height just set.
void snapDescendants(GameObject& o, const TerrainGenerator& ground, bool align) {
    for (size_t i = 0; i < o.childCount(); ++i) {
        snap(*o.child(i), ground, align);
        snapDescendants(*o.child(i), ground, align);
    }
}

}  // namespace

void GroundSnap::describe(Schema<GroundSnap>& s) {
    s.field("terrain", &GroundSnap::terrain);
    s.field("alignToSlope", &GroundSnap::alignToSlope);
    s.field("targets", &GroundSnap::targets,
            {{"Children", Targets::Children},
             {"Descendants", Targets::Descendants},
             {"Self", Targets::Self}});
}

// A named object without a TerrainGenerator gives null; the search for a live one happens only
// when no object is named.
TerrainGenerator* GroundSnap::resolve(const Ref<GameObject>& terrain) {
    TerrainGenerator* ground =
        terrain ? terrain->getComponent<TerrainGenerator>() : TerrainGenerator::find();
    if (ground) ground->ensureGenerated();
    return ground;
}

void GroundSnap::awake() {
    TerrainGenerator* ground = resolve(terrain);
    if (!ground) {
        Log::error(gameObject().path() + ": GroundSnap found no TerrainGenerator");
        return;
    }
    switch (targets) {
        case Targets::Self:
            snap(gameObject(), *ground, alignToSlope);
            break;
        case Targets::Children:
            for (size_t i = 0; i < gameObject().childCount(); ++i)
                snap(*gameObject().child(i), *ground, alignToSlope);
            break;
        case Targets::Descendants:
            snapDescendants(gameObject(), *ground, alignToSlope);
            break;
    }
}

}  // namespace mud
