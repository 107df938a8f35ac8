#pragma once

namespace mud {

// Smooth value noise on the integer lattice, the same for the same seed on every build:
// -1..1, the lattice's own value at each integer point, eased between them.
float valueNoise(float x, float z, int seed);

// Octaves of value noise, each twice as fine and half as strong as the one before; -1..1.
// The terrain's hills, the collider's generated ground and the drawn seeded hills all come
// from it, so one seed makes one landscape.
float fractalNoise(float x, float z, int seed, int octaves);

}  // namespace mud
