#pragma once

#include <string>
#include <vector>

#include "engine/math/vec.h"
#include "engine/render/mesh_builder.h"

namespace mud {

// What the scene renderer resolved for one Renderer: refreshed when its mesh version, the
// mesh cache or its material names change.
struct RendererCache {
    int mesh = -1;
    unsigned meshVersion = ~0u;
    unsigned generation = 0;
    bool knownKind = true;
    bool box = false;           // a unit box: a big one can be drawn as tiles of itself
    Vec3 shapeScale{1, 1, 1};   // unit meshes are stretched by the instance matrix
    Vec3 boundsMin, boundsMax;  // local, after shapeScale
    unsigned gridVersion = 0;   // of the height field the mesh was built from
    bool fromCollider = false;  // a "terrain" with no heights: its collider's grid
    std::vector<std::string> materialNames;
    std::vector<int> materialIds;
    unsigned materialsFrame = ~0u;  // the frame the names were last compared in
    // A sphere around every piece it was last culled as, while its transform is at this
    // version and its mesh as it was: wholly out of view or in the fog, it is skipped whole.
    bool reachKnown = false;
    unsigned reachAt = 0;
    Vec3 reachCentre;
    float reachRadius = 0;
    int reachPieces = 0;
    int gridSlot = -1;  // its entry in the index of still renderers, while it has one
    // Terrain samples for terrainHeight, with the shape key they belong to.
    std::string terrainKey;
    std::vector<float> terrainSamples;
};

}  // namespace mud
