#include "game/cameras/rotate_around.h"

#include "engine/core/time.h"

namespace mud::game {
namespace {
constexpr float kDegreesPerSecondPerSpeed = 20;
}  // namespace

void RotateAround::describe(Schema<RotateAround>& s) {
    s.field("target", &RotateAround::target);
    s.field("speedMod", &RotateAround::speedMod);
}

void RotateAround::start() {
    // Without a target there is no centre to circle; the object stays as placed.
    if (!target) {
        logUnset("target");
        return;
    }
    point = target->transform().position();
    hasCentre_ = true;
    transform().lookAt(point);
}

void RotateAround::update() {
    if (!hasCentre_) return;
    transform().rotateAround(point, Vec3::up(),
                             Time::deltaTime() * kDegreesPerSecondPerSpeed * speedMod);
}

}  // namespace mud::game
