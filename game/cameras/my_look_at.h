#pragma once

#include "engine/core/registry.h"

namespace mud::game {

class GamePlayManager;

// Keeps an object turned towards the player's vehicle, whichever one the level put there.
class MyLookAt : public Component {
public:
    static void describe(Schema<MyLookAt>& s);

    Ref<GamePlayManager> gpm;  // found at start; a scene value is replaced

    void start() override;
    void update() override;

private:
    bool reportedPlayer_ = false;
};

}  // namespace mud::game
