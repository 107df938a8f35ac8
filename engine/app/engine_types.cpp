#include "engine/ads/ad_sdk.h"
#include "engine/core/registry.h"
#include "engine/ui/widgets.h"

namespace mud {

void registerEngineTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerUITypes();
    registerAdTypes();
}

}  // namespace mud
