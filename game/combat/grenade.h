#pragma once

#include "engine/core/registry.h"

namespace mud::game {

// A timed explosive: after its fuse it pushes every body within its radius away and
// removes its own object.
class Grenade : public Component {
public:
    static void describe(Schema<Grenade>& s);

    float delayTime = 3;  // seconds of game time
    float blastRadius = 5;
    float blastForce = 700;
    float countdown = 0;
    bool hasExploded = false;

    void explode();

    void start() override;
    void update() override;
};

}  // namespace mud::game
