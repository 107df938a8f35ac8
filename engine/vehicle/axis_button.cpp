#include "engine/vehicle/axis_button.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/control_look.h"

namespace mud {

namespace {
constexpr float kPulseRate = 1.6f;  // beats a second
constexpr float kPulseGrowth = 0.12f;
constexpr float kPulseHighlight = 0.45f;

std::vector<AxisButton*>& liveButtons() {
    static std::vector<AxisButton*> buttons;
    return buttons;
}
}  // namespace

void AxisButton::describe(Schema<AxisButton>& s) {
    s.field("axis", &AxisButton::axis);
    s.field("value", &AxisButton::value);
    s.field("pulse", &AxisButton::pulse);
}

void AxisButton::onEnable() {
    auto& live = liveButtons();
    if (std::find(live.begin(), live.end(), this) == live.end()) live.push_back(this);
}

void AxisButton::onDisable() {
    std::erase(liveButtons(), this);
    if (held_) {
        held_ = false;
        write();
    }
    showPicture();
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
    held_ = false;
    // The rect walks the UI's parents: worked out only while a finger is down.
    if (const std::vector<Contact>& contacts = Input::contacts(); !contacts.empty()) {
        const Rect r = screenRectOf(gameObject());
        for (const Contact& c : contacts) held_ = held_ || r.contains(c.position);
    }
    if (held_ || was) write();
    showPicture();
}

void AxisButton::showPicture() {
    Image* image = gameObject().getComponent<Image>();
    if (!image) return;
    showHeld(*image, held_);
    if (pulse && !held_) {
        // On the real clock: it beckons while the game is frozen too.
        const double phase = Time::realtimeSinceStartup() * kPulseRate * 2 * kPi;
        const float beat = 0.5f + 0.5f * static_cast<float>(std::sin(phase));
        image->scale = 1.0f + kPulseGrowth * beat;
        image->highlight = kPulseHighlight * beat;
    }
}

}  // namespace mud
