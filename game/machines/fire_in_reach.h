#pragma once

#include "engine/core/registry.h"
#include "engine/vehicle/axis_button.h"

namespace mud::game {

// Makes the water button pulse while a burning fire is within the spray's reach of the
// player's vehicle, so the player knows that now is the time to press it.
class FireInReach : public Component {
public:
    static void describe(Schema<FireInReach>& s);

    Ref<AxisButton> button;
    float reach = 24.0f;  // metres, from the vehicle to the fire, along the ground

    bool inReach() const { return inReach_; }

    void update() override;
    void onDisable() override;

private:
    bool inReach_ = false;
    Ref<GameObject> car_;  // looked up once: a walk of the whole scene is no per-frame cost
};

}  // namespace mud::game
