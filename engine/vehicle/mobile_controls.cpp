/*
 * Shows the steering control for the chosen mode, hides the other and reflects the listed
 * rectangles when the side changes. The choices are statics that other code sets; update()
 * compares them with the component's own state and catches up, so nothing has to notify it. In
 * tilt mode it writes the steering axis itself.
 */
#include "engine/vehicle/mobile_controls.h"

#include <algorithm>

#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace mud {

void MobileControls::describe(Schema<MobileControls>& s) {
    s.field("touchButtons", &MobileControls::touchButtons);
    s.field("steeringWheel", &MobileControls::steeringWheel);
    s.field("mirrorable", &MobileControls::mirrorable);
}

// Reflecting twice gives the layout back exactly, so the scene's own rectangles are the
// unmirrored layout and nothing else needs keeping.
void MobileControls::applyMirror() {
    for (const Ref<GameObject>& ref : mirrorable) {
        GameObject* o = ref.get();
        RectTransform* rt = o ? o->getComponent<RectTransform>() : nullptr;
        if (!rt) continue;
        // Kept because the next line overwrites it. The ends swap so that min stays the smaller:
        // 0.1..0.3 becomes 0.7..0.9.
        const float minX = rt->anchorMin.x;
        rt->anchorMin.x = 1 - rt->anchorMax.x;
        rt->anchorMax.x = 1 - minX;
        rt->pivot.x = 1 - rt->pivot.x;
        rt->anchoredPosition.x = -rt->anchoredPosition.x;
    }
    mirroredNow_ = !mirroredNow_;
}

MobileControls::Mode MobileControls::next(Mode m) {
    switch (m) {
        case Mode::SteeringWheel:
            return Mode::TouchButtons;
        case Mode::TouchButtons:
            return Input::deviceTilt() ? Mode::Tilt : Mode::SteeringWheel;
        case Mode::Tilt:
            break;
    }
    return Mode::SteeringWheel;
}

void MobileControls::update() {
    if (mirroredNow_ != mirrored) applyMirror();
    const std::optional<float> tilt = Input::deviceTilt();
    // `mode` itself is left alone, so tilt resumes once the device reports again.
    const Mode shown = mode == Mode::Tilt && !tilt ? Mode::SteeringWheel : mode;
    if (shown == Mode::Tilt) {
        Input::setVirtualAxis(kSteerAxis, std::clamp(*tilt * steerSensitivity, -1.0f, 1.0f));
    }
    GameObject* b = touchButtons.get();
    GameObject* w = steeringWheel.get();
    if (b) b->setActive(shown == Mode::TouchButtons);
    if (w) w->setActive(shown == Mode::SteeringWheel);
    if (!b && !loggedButtons_) logUnset("touchButtons");
    if (!w && !loggedWheel_) logUnset("steeringWheel");
    // Logs a missing reference once, and again only if it was set in between.
    loggedButtons_ = !b;
    loggedWheel_ = !w;
}

}  // namespace mud
