#include "engine/app/autoplay.h"
#include "engine/core/registry.h"
#include "game/autopilot/autopilot.h"
#include "game/autopilot/autoplay_run.h"

namespace mud::game {

void registerAutopilotTypes() {
    Registry::get().add<Autopilot>("Autopilot");
    Autoplay::set(&AutoplayRun::run);
}

}  // namespace mud::game
