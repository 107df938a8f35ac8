#include "engine/core/registry.h"

namespace mud::game {

// VaroAdHandler is a static facade, not a component; the native-ad view the ad moments use is
// the engine's NativeAdView, registered with the engine types.
void registerAdsTypes() {}

}  // namespace mud::game
