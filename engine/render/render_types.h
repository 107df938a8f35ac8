#pragma once

namespace mud {

// Registers Camera, MeshRenderer, SkinnedMeshRenderer, Light, LineRenderer and
// RenderEnvironment (idempotent).
void registerRenderTypes();

}  // namespace mud
