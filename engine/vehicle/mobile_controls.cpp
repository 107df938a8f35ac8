#include "engine/vehicle/mobile_controls.h"

#include "engine/core/object.h"

namespace mud {

void MobileControls::describe(Schema<MobileControls>& s) {
    s.field("touchButtons", &MobileControls::touchButtons);
    s.field("steeringWheel", &MobileControls::steeringWheel);
}

void MobileControls::update() {
    if (GameObject* b = touchButtons.get()) b->setActive(mode == Mode::TouchButtons);
    if (GameObject* w = steeringWheel.get()) w->setActive(mode == Mode::SteeringWheel);
}

}  // namespace mud
