#pragma once

#include "engine/core/registry.h"

namespace mud::game {

// A breakable chain: reports its break in the game state and the log. Nothing ends the level
// for it.
class ChainBreak : public Component {
public:
    static void describe(Schema<ChainBreak>& s);
    void onJointBreak(float force) override;
};

}  // namespace mud::game
