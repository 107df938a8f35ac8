/*
 * Turns contacts inside a screen rectangle into a virtual axis value. Each update tests the
 * contacts, and a button that is or just was held rewrites its axis as the clamped sum over the
 * held buttons sharing it, found through one list of enabled buttons.
 */
#include "engine/vehicle/axis_button.h"

#include <algorithm>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace mud {

namespace {
std::vector<AxisButton*>& liveButtons() {
    static std::vector<AxisButton*> buttons;
    return buttons;
}
}  // namespace

void AxisButton::describe(Schema<AxisButton>& s) {
    s.field("axis", &AxisButton::axis);
    s.field("value", &AxisButton::value);
}

void AxisButton::onEnable() {
    auto& live = liveButtons();
    if (std::find(live.begin(), live.end(), this) == live.end()) live.push_back(this);
}

void AxisButton::onDisable() {
    // Leaving the list first keeps this button's share out of the sum written below.
    std::erase(liveButtons(), this);
    if (held_) {
        held_ = false;
        write();
    }
}

void AxisButton::onDestroy() {
    std::erase(liveButtons(), this);
}

// Every button on the axis adds its share, so whichever updates last writes the whole sum.
void AxisButton::write() const {
    float sum = 0;
    for (const AxisButton* b : liveButtons()) {
        if (b->held_ && b->axis == axis) sum += b->value;
    }
    Input::setVirtualAxis(axis, clampf(sum, -1, 1));
}

void AxisButton::update() {
    bool was = held_;
    const Rect r = screenRectOf(gameObject());
    held_ = false;
    for (const Contact& c : Input::contacts()) held_ = held_ || r.contains(c.position);
    // The extra write on the release frame takes this button's share off the axis; after that an
    // idle button writes nothing.
    if (held_ || was) write();
}

}  // namespace mud
