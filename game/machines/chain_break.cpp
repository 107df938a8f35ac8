/*
 * Turns a joint break into the shared isLevelFail flag and a log line that gives the breaking
 * force.
 */
#include "game/machines/chain_break.h"

#include <sstream>

#include "engine/core/log.h"
#include "game/state/game_constants.h"

namespace mud::game {

void ChainBreak::describe(Schema<ChainBreak>&) {}

void ChainBreak::onJointBreak(float force) {
    GameConstants::isLevelFail = true;
    std::ostringstream line;
    line << "chain broke: " << force;
    Log::info(line.str());
}

}  // namespace mud::game
