#include "engine/core/registry.h"

namespace mud::game {

void registerGameplayTypes() {
}

}  // namespace mud::game
