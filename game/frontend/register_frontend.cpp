#include "engine/core/registry.h"

namespace mud::game {

void registerFrontendTypes() {
}

}  // namespace mud::game
