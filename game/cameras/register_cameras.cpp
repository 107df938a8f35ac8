#include "engine/core/registry.h"

namespace mud::game {

void registerCamerasTypes() {
}

}  // namespace mud::game
