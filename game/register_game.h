#pragma once

namespace mud::game {

// Registers every game component type with the engine's registry (idempotent).
void registerGameTypes();

}  // namespace mud::game
