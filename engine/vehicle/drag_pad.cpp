/*
 * Turns frame-to-frame pointer motion into two virtual axes while a press that began on the
 * rectangle is held, even if it leaves the rectangle. Release or disabling zeroes both axes once.
 */
#include "engine/vehicle/drag_pad.h"

#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace mud {

void DragPad::describe(Schema<DragPad>& s) {
    s.field("sensitivity", &DragPad::sensitivity);
}

void DragPad::update() {
    Vec2 p = Input::mousePosition();
    if (Input::getMouseButtonDown(0) && screenRectOf(gameObject()).contains(p)) {
        dragging_ = true;
        lastX_ = p.x;
        lastY_ = p.y;
    }
    if (dragging_ && !Input::getMouseButton(0)) {
        dragging_ = false;
        Input::setVirtualAxis("Mouse X", 0);
        Input::setVirtualAxis("Mouse Y", 0);
    }
    if (!dragging_) return;
    Input::setVirtualAxis("Mouse X", (p.x - lastX_) * sensitivity);
    // Screen y grows downward, so the subtraction is reversed: moving from 200 to 190 at
    // sensitivity 0.1 gives +1.
    Input::setVirtualAxis("Mouse Y", (lastY_ - p.y) * sensitivity);
    lastX_ = p.x;
    lastY_ = p.y;
}

void DragPad::onDisable() {
    if (!dragging_) return;
    dragging_ = false;
    Input::setVirtualAxis("Mouse X", 0);
    Input::setVirtualAxis("Mouse Y", 0);
}

}  // namespace mud
