#pragma once

#include "engine/core/registry.h"

namespace mud::game {

// Shows the large car for activeCharacter 1 and the small car for anything else, once, when
// the scene starts.
class SelectVehicle : public Component {
public:
    static void describe(Schema<SelectVehicle>& s);

    Ref<GameObject> largeCar;
    Ref<GameObject> smallCar;

    void start() override;
};

}  // namespace mud::game
