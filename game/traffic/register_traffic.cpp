#include "engine/core/registry.h"

namespace mud::game {

void registerTrafficTypes() {
}

}  // namespace mud::game
