#include "engine/ads/ad_overlay.h"
#include "engine/ads/ad_sdk.h"
#include "engine/ads/native_ad_view.h"
#include "engine/core/registry.h"

namespace mud {

// The views hook in after the SDK, so that a frame's taps and timers are settled before they
// are drawn.
void registerAdTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    Registry::get().add<NativeAdView>("NativeAdView");
    installAdFrameHook();
    installAdOverlay();
}

}  // namespace mud
