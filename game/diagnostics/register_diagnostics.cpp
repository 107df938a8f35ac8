/*
 * Enters the two diagnostic components in the shared registry under their class names.
 */
#include "engine/core/registry.h"
#include "game/diagnostics/fps_display.h"
#include "game/diagnostics/my_test.h"

namespace mud::game {

void registerDiagnosticsTypes() {
    Registry& r = Registry::get();
    r.add<FpsDisplay>("FpsDisplay");
    r.add<MyTest>("MyTest");
}

}  // namespace mud::game
