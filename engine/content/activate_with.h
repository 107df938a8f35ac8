#pragma once

#include <vector>

#include "engine/core/registry.h"

namespace mud {

// Switches other objects on while this one is active and off again when it goes: a level's
// content root turning on the HUD's water button for its fire, a yard lamp with its gate.
class ActivateWith : public Component {
public:
    static void describe(Schema<ActivateWith>& s);

    std::vector<Ref<GameObject>> targets;

    void onEnable() override;
    void onDisable() override;

private:
    void set(bool active);
};

}  // namespace mud
