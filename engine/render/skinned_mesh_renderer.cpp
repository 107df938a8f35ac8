/*
 * Binds rootBone by name and takes the remaining fields from Renderer's schema.
 */
#include "engine/render/skinned_mesh_renderer.h"

namespace mud {

void SkinnedMeshRenderer::describe(Schema<SkinnedMeshRenderer>& s) {
    s.base<Renderer>();
    s.field("rootBone", &SkinnedMeshRenderer::rootBone);
}

}  // namespace mud
