#include "engine/core/registry.h"

namespace mud::game {

void registerCombatTypes() {
}

}  // namespace mud::game
