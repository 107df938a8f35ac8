/*
 * Reads the stored balance and passes finite values through, negative ones included; NaN or an
 * infinity becomes 0.
 */
#include "game/state/coin_balance.h"

#include <cmath>
#include <sstream>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "game/state/game_constants.h"

namespace mud::game {

float coinBalance() {
    const float coins = Prefs::getFloat(GameConstants::currency, 0.0f);
    if (std::isfinite(coins)) return coins;
    // Static, so later bad reads return 0 without another warning.
    static bool reported = false;
    if (!reported) {
        reported = true;
        std::ostringstream line;
        line << "currency holds " << coins << "; counted as 0 coins";
        Log::warning(line.str());
    }
    return 0.0f;
}

}  // namespace mud::game
