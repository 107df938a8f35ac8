/*
 * Runs the registration function of each folder once per process and installs the system that
 * refreshes settings every frame.
 */
#include "game/register_game.h"

#include "game/state/settings.h"

namespace mud::game {

// Each folder registers its own component types.
void registerStateTypes();
void registerFrontendTypes();
void registerGameplayTypes();
void registerMachinesTypes();
void registerTrafficTypes();
void registerCamerasTypes();
void registerAdsTypes();
void registerCombatTypes();
void registerDiagnosticsTypes();
void registerAutopilotTypes();
void registerWorkshopTypes();
void registerAutoplay();

void registerGameTypes() {
    // Set before the calls below, so a repeated call returns at once instead of registering the
    // types twice.
    static bool done = false;
    if (done) return;
    done = true;
    registerStateTypes();
    registerFrontendTypes();
    registerGameplayTypes();
    registerMachinesTypes();
    registerTrafficTypes();
    registerCamerasTypes();
    registerAdsTypes();
    registerCombatTypes();
    registerDiagnosticsTypes();
    registerAutopilotTypes();
    registerWorkshopTypes();
    registerAutoplay();
}

void registerGameSystems() {
    // Keeps its own guard, so calling this again adds no second system.
    registerSettingsSystem();
}

}  // namespace mud::game
