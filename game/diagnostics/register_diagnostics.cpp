#include "engine/core/registry.h"

namespace mud::game {

void registerDiagnosticsTypes() {
}

}  // namespace mud::game
