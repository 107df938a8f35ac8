#include "engine/core/registry.h"

namespace mud::game {

void registerAdsTypes() {
}

}  // namespace mud::game
