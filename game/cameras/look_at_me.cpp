/*
 * Describes the `gpm` link to the schema and runs no per-frame code.
 */
#include "game/cameras/look_at_me.h"

#include "game/gameplay/game_play_manager.h"

namespace mud::game {

void LookAtMe::describe(Schema<LookAtMe>& s) {
    s.field("gpm", &LookAtMe::gpm);
}

}  // namespace mud::game
