#pragma once

#include "engine/core/registry.h"

namespace mud::game {

// Keeps a traffic vehicle upright on its heading: pitch and roll from knocks are removed
// every frame. What moves it along its lane is scene content.
class StraightTraffic : public Component {
public:
    static void describe(Schema<StraightTraffic>& s);
    void update() override;
};

}  // namespace mud::game
