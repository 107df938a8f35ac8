/*
 * Copies the sensor's current sight state to a lamp and a label each frame; either may be unset,
 * and without a sensor both stay as they are.
 */
#include "game/combat/sensor_lamp.h"

#include <cmath>
#include <string>

namespace mud::game {

void SensorLamp::describe(Schema<SensorLamp>& s) {
    s.field("sensor", &SensorLamp::sensor);
    s.field("lamp", &SensorLamp::lamp);
    s.field("label", &SensorLamp::label);
}

void SensorLamp::update() {
    if (!sensor) return;
    const bool seen = sensor->inSight();
    if (lamp && lamp->activeSelf() != seen) lamp->setActive(seen);
    if (!label) return;
    if (seen) {
        // Rounded to the nearest metre: 12.4 shows as 12, 12.5 as 13.
        const long metres = std::lround(sensor->currentHitDistance);
        label->text = "SENSOR: vehicle in range, " + std::to_string(metres) + " m";
    } else {
        label->text = "SENSOR: clear";
    }
}

}  // namespace mud::game
