/*
 * Moves one shared overlay between opacities: fade() records the start, target and length, and
 * update() steps the amount until it reaches the target.
 */
#include "engine/render/camera_fade.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace mud {

namespace {
Ref<CameraFade>& instance() {
    static Ref<CameraFade> fade;
    return fade;
}
}  // namespace

void CameraFade::describe(Schema<CameraFade>& s) {
    s.field("color", &CameraFade::color);
}

CameraFade& CameraFade::overlay() {
    if (CameraFade* f = current()) return *f;
    GameObject* o = World::get().createObject("CameraFade");
    CameraFade& f = o->addComponent<CameraFade>();
    instance() = &f;
    return f;
}

// An overlay destroyed with its scene counts as none, so the next overlay() call builds a new one.
CameraFade* CameraFade::current() {
    CameraFade* f = instance().get();
    return f && !f->isDestroyed() ? f : nullptr;
}

void CameraFade::fadeTo(float amount, float seconds) {
    overlay().fade(amount, seconds);
}

void CameraFade::fade(float amount, float seconds) {
    target_ = std::isfinite(amount) ? clampf(amount, 0, 1) : 0.0f;
    // Starting from the present amount keeps a fade that interrupts another from jumping.
    from_ = amount_;
    duration_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f;
    elapsed_ = 0;
    if (duration_ == 0) amount_ = target_;
}

void CameraFade::update() {
    if (amount_ == target_) return;
    elapsed_ += Time::deltaTime();
    float f = duration_ > 0 ? clampf(elapsed_ / duration_, 0, 1) : 1.0f;
    // Ends on the target itself, so the exact comparison in isFading() turns false. Fading 0 to 1
    // over 2 seconds gives 0.25 after 0.5.
    amount_ = f >= 1 ? target_ : lerpf(from_, target_, f);
}

}  // namespace mud
