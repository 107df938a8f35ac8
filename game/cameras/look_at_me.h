#pragma once

#include "engine/core/registry.h"

namespace mud::game {

class GamePlayManager;

// A prop of the look-at family that only holds its link to the gameplay controller; it has
// no behaviour of its own yet.
class LookAtMe : public Component {
public:
    static void describe(Schema<LookAtMe>& s);

    Ref<GamePlayManager> gpm;
};

}  // namespace mud::game
