#include "engine/ads/ad_sdk.h"
#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/render/render_types.h"
#include "engine/ui/widgets.h"

namespace mud {

void registerEngineTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerUITypes();
    registerAdTypes();
    registerAudioTypes();
    registerRenderTypes();
}

}  // namespace mud
