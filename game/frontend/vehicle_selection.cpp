#include "game/frontend/vehicle_selection.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "game/frontend/menu_steps.h"
#include "game/state/game_constants.h"

namespace mud::game {

void VehicleSelection::describe(Schema<VehicleSelection>& s) {
    s.field("btnSound", &VehicleSelection::btnSound);
    s.field("largeCar", &VehicleSelection::largeCar);
    s.field("smallCar", &VehicleSelection::smallCar);
    s.field("carName", &VehicleSelection::carName);
    s.method("nextCar", &VehicleSelection::nextCar);
    s.method("prevCar", &VehicleSelection::prevCar);
    s.method("toLevelSelection", &VehicleSelection::toLevelSelection);
    s.method("toMainMenu", &VehicleSelection::toMainMenu);
}

void VehicleSelection::start() {
    currentCar = GameConstants::activeCharacter;
}

// The display follows currentCar here, not in the paging operations. A value the chooser
// does not know (a showroom vehicle 3 or 4) leaves the scene as it is. The row is applied in
// every frame, so an unset reference is reported the first time only, not once a frame.
void VehicleSelection::update() {
    Log::info("currentCar: " + std::to_string(currentCar));
    if (currentCar != kLargeCar && currentCar != kSmallCar) return;
    const bool large = currentCar == kLargeCar;
    const bool report = !unsetReported_;
    unsetReported_ = true;
    if (largeCar || report) show(*this, largeCar, "largeCar", large);
    if (smallCar || report) show(*this, smallCar, "smallCar", !large);
    if (carName || report) {
        setText(*this, carName, "carName", large ? kLargeCarName : kSmallCarName);
    }
}

void VehicleSelection::nextCar() {
    if (++currentCar > kSmallCar) currentCar = kLargeCar;
}

// Stops at the first car instead of wrapping.
void VehicleSelection::prevCar() {
    if (--currentCar == 0) currentCar = kLargeCar;
}

void VehicleSelection::toLevelSelection() {
    GameConstants::activeCharacter = currentCar;
    play(*this, btnSound, "btnSound");
    SceneManager::load("LevelSelection");
}

void VehicleSelection::toMainMenu() {
    play(*this, btnSound, "btnSound");
    SceneManager::load("MainMenu");
}

}  // namespace mud::game
