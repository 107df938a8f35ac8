/*
 * Adds the Autopilot type to the registry under its name.
 */
#include "engine/core/registry.h"
#include "game/autopilot/autopilot.h"

namespace mud::game {

void registerAutopilotTypes() {
    Registry::get().add<Autopilot>("Autopilot");
}

}  // namespace mud::game
