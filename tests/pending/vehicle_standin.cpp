// engine/vehicle is declared but has no sources yet. Until it does, the test programs link
// these stand-ins: the fields and calls the game relies on, without driving, sound or drawing.
// tests/CMakeLists.txt drops this file as soon as the mud_vehicle library exists.
#include <algorithm>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/raycast_vehicle.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/camera_fade.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/day_night_cycle.h"
#include "engine/vehicle/follow_camera.h"
#include "engine/vehicle/vehicle_types.h"

namespace mud {

CarController::CarController() = default;
CarController::~CarController() = default;
void CarController::awake() {}
void CarController::onEnable() {}
void CarController::onDisable() {}
void CarController::update() {}
void CarController::onDestroy() {}
void CarController::describe(Schema<CarController>& s) {
    s.field("minEnginePitch", &CarController::minEnginePitch);
    s.field("maxEnginePitch", &CarController::maxEnginePitch);
    s.field("minEngineVolume", &CarController::minEngineVolume);
    s.field("maxEngineVolume", &CarController::maxEngineVolume);
}
// The four values are stored as given: min is not checked against max, and nothing is clamped.
void CarController::setEngineSound(float minPitch, float maxPitch, float minVolume,
                                   float maxVolume) {
    minEnginePitch = minPitch;
    maxEnginePitch = maxPitch;
    minEngineVolume = minVolume;
    maxEngineVolume = maxVolume;
}
void CarController::setAudioType(AudioType type) {
    audioType = type;
}

void FollowCamera::describe(Schema<FollowCamera>& s) {
    s.field("target", &FollowCamera::target);
}
void FollowCamera::setTarget(GameObject* t) {
    target = t;
}
void FollowCamera::lateUpdate() {}

void DayNightCycle::describe(Schema<DayNightCycle>& s) {
    s.field("currentTime", &DayNightCycle::currentTime);
}
// currentTime keeps the value it was given, because no frame advances it here.
void DayNightCycle::update() {}

namespace {
// The one slot that overlay() and current() share. It is returned by reference so that overlay()
// can fill it in place.
Ref<CameraFade>& fadeOverlay() {
    static Ref<CameraFade> overlay;
    return overlay;
}
}  // namespace

void CameraFade::describe(Schema<CameraFade>& s) {
    s.field("color", &CameraFade::color);
}
CameraFade& CameraFade::overlay() {
    Ref<CameraFade>& o = fadeOverlay();
    // Created on first use, then reused for as long as the Ref tests true.
    if (!o) o = &World::get().createObject("CameraFade")->addComponent<CameraFade>();
    return *o;
}
// Unlike overlay(), this never creates the object, so a caller must allow for there being none.
CameraFade* CameraFade::current() {
    return fadeOverlay().get();
}
// Starts from the amount reached so far, so a fade that interrupts another carries on without a
// jump.
void CameraFade::fade(float amount, float seconds) {
    from_ = amount_;
    target_ = amount;
    duration_ = seconds;
    elapsed_ = 0;
    // With no time to fade over, the amount lands at once. It then equals target_, so update()
    // returns before it can divide by a zero duration_.
    if (seconds <= 0) amount_ = amount;
}
void CameraFade::update() {
    if (amount_ == target_) return;
    elapsed_ += Time::deltaTime();
    // Capped at 1 so that a long frame cannot overshoot. Fading 0 to 1 over 2 s, 0.5 s elapsed
    // gives k = 0.25 and amount 0.25, while 2.3 s gives k = 1.
    const float k = std::min(elapsed_ / duration_, 1.0f);
    amount_ = from_ + (target_ - from_) * k;
}

void registerVehicleTypes() {
    // Makes repeated calls harmless: only the first one adds the types to the registry.
    static bool done = false;
    if (done) return;
    done = true;
    Registry& r = Registry::get();
    r.add<CarController>("CarController");
    r.add<FollowCamera>("FollowCamera");
    r.add<DayNightCycle>("DayNightCycle");
    r.add<CameraFade>("CameraFade");
}

}  // namespace mud
