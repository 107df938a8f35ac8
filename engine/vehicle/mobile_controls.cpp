/*
 * Each update activates the control group that matches the process-wide mode and deactivates the
 * other. An unset reference is logged once, and again only if it was set in between.
 */
#include "engine/vehicle/mobile_controls.h"

#include "engine/core/object.h"

namespace mud {

void MobileControls::describe(Schema<MobileControls>& s) {
    s.field("touchButtons", &MobileControls::touchButtons);
    s.field("steeringWheel", &MobileControls::steeringWheel);
}

void MobileControls::update() {
    GameObject* b = touchButtons.get();
    GameObject* w = steeringWheel.get();
    if (b) b->setActive(mode == Mode::TouchButtons);
    if (w) w->setActive(mode == Mode::SteeringWheel);
    if (!b && !loggedButtons_) logUnset("touchButtons");
    if (!w && !loggedWheel_) logUnset("steeringWheel");
    loggedButtons_ = !b;
    loggedWheel_ = !w;
}

}  // namespace mud
