#pragma once

#include "engine/core/registry.h"

namespace mud::game {

class GamePlayManager;

// The player's health on foot. Its trigger is meant to react when the "Player" enters an
// area tagged "Action", but what that entry should cost is not settled: until it is, the
// entry has no effect and nothing reads hitAmount.
class PlayersHealth : public Component {
public:
    static void describe(Schema<PlayersHealth>& s);

    float hitAmount = 5;
    Ref<GamePlayManager> gpm;
};

}  // namespace mud::game
