#pragma once

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace mud {

// A touch area that writes the "Mouse X" and "Mouse Y" virtual axes from pointer 0's motion
// while a drag that began on it lasts (right and up positive), and 0 otherwise.
class DragPad : public Component {
public:
    static void describe(Schema<DragPad>& s);
    float sensitivity = 0.1f;  // axis units per pixel
    bool dragging() const { return dragging_; }

    void update() override;
    void onDisable() override;

private:
    bool dragging_ = false;
    float lastX_ = 0, lastY_ = 0;
};

}  // namespace mud
