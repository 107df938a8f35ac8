#pragma once

namespace mud::test {

// Every engine static back to how a new process has it (world, scene loads, clock, input,
// screen, application, log, ads, audio, render settings, haptics, pointer capture), the probes
// registered and their events cleared, the scene manager pointed at tests/fixtures/content.
// The preferences store is left as it is: a restart that keeps the player's store uses this.
void resetEngineKeepingStore();
// The same, with an empty preferences store in memory.
void resetEngine();
// Every game-state field (`gameStateFields()`) back to its value at process start, and the
// game's ad handles dropped.
void resetGameState();

}  // namespace mud::test
