#pragma once

#include "engine/core/registry.h"
#include "engine/ui/widgets.h"
#include "game/combat/player_detect.h"

namespace mud::game {

// Shows what a PlayerDetect sees: its lamp is lit and its label says so while the player is
// in range, and both go dark when the way is clear.
class SensorLamp : public Component {
public:
    static void describe(Schema<SensorLamp>& s);

    Ref<PlayerDetect> sensor;
    Ref<GameObject> lamp;
    Ref<Text> label;

    void update() override;
};

}  // namespace mud::game
