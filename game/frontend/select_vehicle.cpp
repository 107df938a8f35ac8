/*
 * Derives both cars' visibility from one test, so they get opposite states; an unset car is logged
 * and the other is still set.
 */
#include "game/frontend/select_vehicle.h"

#include "game/frontend/menu_steps.h"
#include "game/state/game_constants.h"

namespace mud::game {

void SelectVehicle::describe(Schema<SelectVehicle>& s) {
    s.field("largeCar", &SelectVehicle::largeCar);
    s.field("smallCar", &SelectVehicle::smallCar);
}

void SelectVehicle::start() {
    const bool large = GameConstants::activeCharacter == 1;
    show(*this, largeCar, "largeCar", large);
    show(*this, smallCar, "smallCar", !large);
}

}  // namespace mud::game
