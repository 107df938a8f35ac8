#include "engine/vehicle/steering_wheel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/control_look.h"
#include "engine/vehicle/mobile_controls.h"

namespace mud {

namespace {
constexpr float kDeadRadius = 8;  // pixels around the hub where the pointer's angle is noise
constexpr const char* kKeyboardSteer = "Horizontal";

// Clockwise from straight up, on a screen whose y grows downwards.
float pointerAngle(Vec2 p, Vec2 centre) {
    return std::atan2(p.x - centre.x, centre.y - p.y) * kRad2Deg;
}
}  // namespace

void SteeringWheel::describe(Schema<SteeringWheel>& s) {
    s.field("axis", &SteeringWheel::axis);
    s.field("maxAngle", &SteeringWheel::maxAngle);
    s.field("returnSpeed", &SteeringWheel::returnSpeed);
}

float SteeringWheel::fullLock() const {
    const float sens = clampf(MobileControls::steerSensitivity, MobileControls::kMinSensitivity,
                              MobileControls::kMaxSensitivity);
    return std::max(maxAngle, 0.0f) / sens;
}

void SteeringWheel::update() {
    const float lock = fullLock();
    Rect r = screenRectOf(gameObject());
    Vec2 centre{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    // The wheel follows the contact that grabbed it, whatever the other fingers do.
    const std::vector<Contact>& contacts = Input::contacts();
    const Contact* grip = nullptr;
    for (const Contact& c : contacts) {
        if (held_ && c.id == gripId_ && !c.began) grip = &c;  // a fresh press grabs anew
    }
    if (!grip) {
        held_ = false;
        for (const Contact& c : contacts) {
            if (c.began && r.contains(c.position)) {
                grip = &c;
                held_ = true;
                gripId_ = c.id;
                lastPointerAngle_ = pointerAngle(c.position, centre);
                break;
            }
        }
    }
    if (held_) {
        const Vec2 p = grip->position;
        if ((p - centre).length() >= kDeadRadius) {
            float a = pointerAngle(p, centre);
            angle_ = clampf(angle_ + deltaAngle(lastPointerAngle_, a), -lock, lock);
            lastPointerAngle_ = a;
        }
    } else {
        // Springs back on the real clock: the controls stay alive while the game is frozen.
        float step = std::max(returnSpeed, 0.0f) * Time::unscaledDeltaTime();
        angle_ = std::fabs(angle_) <= step ? 0.0f : angle_ - std::copysign(step, angle_);
    }
    angle_ = clampf(angle_, -lock, lock);  // the sensitivity may have risen meanwhile
    Input::setVirtualAxis(axis, lock > 0 ? clampf(angle_ / lock, -1, 1) : 0.0f);
    showPicture();
}

// The vehicle adds the keyboard's steering to the wheel's, and so does the picture.
void SteeringWheel::showPicture() {
    const float lock = fullLock();
    const float own = lock > 0 ? angle_ / lock : 0.0f;
    shownAngle_ = clampf(own + Input::getAxis(kKeyboardSteer), -1, 1) * lock;
    if (Image* image = gameObject().getComponent<Image>()) {
        image->rotation = shownAngle_;
        showHeld(*image, held_);
    }
}

void SteeringWheel::onDisable() {
    held_ = false;
    gripId_ = -1;
    angle_ = 0;
    Input::setVirtualAxis(axis, 0);
    showPicture();
}

}  // namespace mud
