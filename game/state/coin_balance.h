#pragma once

namespace mud::game {

// The coin balance as every scene counts it: the float under "currency", 0 when absent. A
// stored value that is not a finite number (a damaged or hand-edited store) counts as 0 coins,
// so that the next reward or purchase writes a real balance again instead of vanishing into
// it; the first such read of a process says so in the log.
float coinBalance();

}  // namespace mud::game
