/*
 * Joins the shared prefix to each package name; all parts are constexpr, so initialisation order
 * cannot matter.
 */
#include "game/state/game_constants.h"

namespace mud::game {

const std::string GameConstants::rateUsLink =
    std::string(GameConstants::appDetailsPrefix) + std::string(GameConstants::packageName);
const std::string GameConstants::marketingLink =
    std::string(GameConstants::appDetailsPrefix) + std::string(GameConstants::marketingPackageName);

}  // namespace mud::game
