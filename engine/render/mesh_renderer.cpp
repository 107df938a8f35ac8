/*
 * Hands the base Renderer's schema on to MeshRenderer, adding no fields.
 */
#include "engine/render/mesh_renderer.h"

namespace mud {

void MeshRenderer::describe(Schema<MeshRenderer>& s) {
    s.base<Renderer>();
}

}  // namespace mud
