/*
 * Picks the vehicle to report on, rounds its speed to whole km/h and rewrites the Text only when
 * that number changes. Reversing reads as a positive speed.
 */
#include "engine/vehicle/speed_readout.h"

#include <cmath>
#include <string>

#include "engine/core/world.h"
#include "engine/vehicle/car_controller.h"

namespace mud {

void SpeedReadout::describe(Schema<SpeedReadout>& s) {
    s.field("car", &SpeedReadout::car);
    s.field("unit", &SpeedReadout::unit);
}

void SpeedReadout::update() {
    CarController* driven = car.get();
    if (!driven) {
        // The level set-up activates one of the vehicles; follow whichever is on the road.
        if (!found_ || !found_->isActiveAndEnabled())
            found_ = World::get().findObjectOfType<CarController>();
        driven = found_.get();
    }
    const int kmh =
        driven ? static_cast<int>(std::lround(std::fabs(driven->speed()) * kKmhPerMetrePerSecond))
               : 0;
    // shown_ starts at -1, which no speed produces, so the first update writes even a 0.
    if (kmh == shown_) return;
    shown_ = kmh;
    if (Text* text = gameObject().getComponent<Text>()) text->text = std::to_string(kmh) + unit;
}

}  // namespace mud
