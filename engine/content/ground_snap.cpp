#include "engine/content/ground_snap.h"

#include "engine/content/terrain_generator.h"
#include "engine/core/log.h"

namespace mud {
namespace {

void snap(GameObject& o, const TerrainGenerator& ground) {
    Transform& t = o.transform();
    const float above = t.localPosition().y;
    Vec3 p = t.position();
    p.y = ground.heightAt(p) + above;
    t.setPosition(p);
}

void snapDescendants(GameObject& o, const TerrainGenerator& ground) {
    for (size_t i = 0; i < o.childCount(); ++i) {
        snap(*o.child(i), ground);
        snapDescendants(*o.child(i), ground);
    }
}

}  // namespace

void GroundSnap::describe(Schema<GroundSnap>& s) {
    s.field("terrain", &GroundSnap::terrain);
    s.field("targets", &GroundSnap::targets,
            {{"Children", Targets::Children},
             {"Descendants", Targets::Descendants},
             {"Self", Targets::Self}});
}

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
            snap(gameObject(), *ground);
            break;
        case Targets::Children:
            for (size_t i = 0; i < gameObject().childCount(); ++i)
                snap(*gameObject().child(i), *ground);
            break;
        case Targets::Descendants:
            snapDescendants(gameObject(), *ground);
            break;
    }
}

}  // namespace mud
