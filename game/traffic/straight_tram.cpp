/*
 * Overwrites the local rotation with one constant each frame, so any turn is undone.
 */
#include "game/traffic/straight_tram.h"

#include "engine/core/object.h"

namespace mud::game {

namespace {
constexpr Vec3 kTramHeading{0, 90, 0};
}

void StraightTram::describe(Schema<StraightTram>&) {}

void StraightTram::update() {
    transform().setLocalEulerAngles(kTramHeading);
}

}  // namespace mud::game
