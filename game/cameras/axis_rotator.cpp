/*
 * Turns the object each frame by `Axis` x frame time x `smooth`: 90 on Y with smooth 2 gives 180
 * degrees per second.
 */
#include "game/cameras/axis_rotator.h"

#include "engine/core/time.h"

namespace mud::game {

void AxisRotator::describe(Schema<AxisRotator>& s) {
    s.field("Axis", &AxisRotator::Axis);
    s.field("smooth", &AxisRotator::smooth);
}

void AxisRotator::update() {
    transform().rotate(Axis * (Time::deltaTime() * smooth), Space::Self);
}

}  // namespace mud::game
