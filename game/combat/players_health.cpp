/*
 * Exposes the component's two values to the schema and adds no behaviour.
 */
#include "game/combat/players_health.h"

#include "game/gameplay/game_play_manager.h"

namespace mud::game {

void PlayersHealth::describe(Schema<PlayersHealth>& s) {
    s.field("hitAmount", &PlayersHealth::hitAmount);
    s.field("gpm", &PlayersHealth::gpm);
}

}  // namespace mud::game
