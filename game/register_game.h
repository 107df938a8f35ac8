#pragma once

namespace mud::game {

// Registers every game component type with the engine's registry (idempotent).
void registerGameTypes();

// The game's own per-frame work outside any component: stored settings applied when they
// change (game/state/settings.h). The program calls it; tests step settings themselves.
void registerGameSystems();

}  // namespace mud::game
