#pragma once

#include "engine/core/registry.h"

namespace mud::game {

// Holds a tram on the one heading of its line.
class StraightTram : public Component {
public:
    static void describe(Schema<StraightTram>& s);
    void update() override;
};

}  // namespace mud::game
