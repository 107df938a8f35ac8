/*
 * Registers the engine's component types, module by module, so that they can be looked up by name
 * in the Registry.
 */
#include "engine/ads/ad_sdk.h"
#include "engine/anim/animation_system.h"
#include "engine/anim/ik_pass.h"
#include "engine/audio/audio_source.h"
#include "engine/content/content_types.h"
#include "engine/core/registry.h"
#include "engine/physics/physics.h"
#include "engine/render/render_types.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle_types.h"

namespace mud {

void registerEngineTypes() {
    // Lets callers ask more than once: the second call returns before any type is registered
    // again.
    static bool done = false;
    if (done) return;
    done = true;
    registerUITypes();
    registerAdTypes();
    registerAudioTypes();
    registerPhysicsTypes();
    registerVehicleTypes();
    registerAnimTypes();
    registerHumanoidTypes();
    registerRenderTypes();
    registerContentTypes();
}

}  // namespace mud
