/*
 * Each frame keeps only the local y angle and writes zero for the other two.
 */
#include "game/traffic/straight_traffic.h"

#include "engine/core/object.h"

namespace mud::game {

void StraightTraffic::describe(Schema<StraightTraffic>&) {}

void StraightTraffic::update() {
    const float heading = transform().localEulerAngles().y;
    transform().setLocalEulerAngles({0, heading, 0});
}

}  // namespace mud::game
