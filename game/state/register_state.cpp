#include "engine/core/registry.h"

namespace mud::game {

void registerStateTypes() {}

}  // namespace mud::game
