/*
 * Runs the folders' registration functions one after another, once per process however often it is
 * asked to.
 */
#include "game/register_game.h"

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
void registerAutoplay();

void registerGameTypes() {
    static bool done = false;
    if (done) return;
    // Set before the calls below, so a nested call made during registration would return at once
    // instead of running the list again.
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
    registerAutoplay();
}

}  // namespace mud::game
