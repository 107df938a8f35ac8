/*
 * Enters the scene's rendering component types in the shared Registry by name, once per process
 * however often it is called.
 */
#include "engine/render/render_types.h"

#include "engine/core/registry.h"
#include "engine/render/camera.h"
#include "engine/render/camera_fade.h"
#include "engine/render/day_night_cycle.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_environment.h"
#include "engine/render/skinned_mesh_renderer.h"

namespace mud {

void registerRenderTypes() {
    static bool done = false;
    if (done) return;
    // Set before the adds, so a call made while they run returns at once.
    done = true;
    auto& r = Registry::get();
    // The string is the registered name, separate from the C++ class name, so renaming a class
    // leaves it as it is.
    r.add<Camera>("Camera");
    r.add<MeshRenderer>("MeshRenderer");
    r.add<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    r.add<Light>("Light");
    r.add<LineRenderer>("LineRenderer");
    r.add<RenderEnvironment>("RenderEnvironment");
    r.add<DayNightCycle>("DayNightCycle");
    r.add<CameraFade>("CameraFade");
}

}  // namespace mud
