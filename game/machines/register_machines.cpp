#include "engine/core/registry.h"

namespace mud::game {

void registerMachinesTypes() {
}

}  // namespace mud::game
