#pragma once

#include "engine/render/renderer.h"

namespace mud {

// Same slots and mesh as MeshRenderer; a separate type so that a skinned body and a plain
// part on one object are told apart. Drawn at `rootBone` when set, else at its own object.
class SkinnedMeshRenderer : public Renderer {
public:
    static void describe(Schema<SkinnedMeshRenderer>& s);
    Ref<GameObject> rootBone;
};

}  // namespace mud
