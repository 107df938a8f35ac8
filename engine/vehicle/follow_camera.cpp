#include "engine/vehicle/follow_camera.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"

namespace mud {

namespace {
constexpr float kMinCameraDistance = 0.1f;
constexpr float kHardestHit = 20;  // m/s lost at once that gives the whole shakeAmount
// Frame-rate independent share of the way to close in one frame.
float approach(float rate, float dt) {
    // At rate 5 and dt 1/60 this gives about 0.08. A rate of zero or below gives 0, so the value
    // then stays where it is.
    return 1 - std::exp(-std::max(rate, 0.0f) * dt);
}
}  // namespace

void FollowCamera::describe(Schema<FollowCamera>& s) {
    s.field("target", &FollowCamera::target);
    s.field("distance", &FollowCamera::distance);
    s.field("height", &FollowCamera::height);
    s.field("lookHeight", &FollowCamera::lookHeight);
    s.field("damping", &FollowCamera::damping);
    s.field("rotationDamping", &FollowCamera::rotationDamping);
    s.field("clearance", &FollowCamera::clearance);
    s.field("snapDistance", &FollowCamera::snapDistance);
    s.field("shakeOnHit", &FollowCamera::shakeOnHit);
    s.field("shakeAmount", &FollowCamera::shakeAmount);
    s.field("shakeTime", &FollowCamera::shakeTime);
    s.method("snap", &FollowCamera::snap);
}

void FollowCamera::setTarget(GameObject* t) {
    target = t;
    snap_ = true;
}

void FollowCamera::snap() {
    snap_ = true;
}

void FollowCamera::shake(float seconds, float amplitude) {
    shakeSeconds_ = std::max(seconds, 0.0f);
    shakeLeft_ = shakeSeconds_;
    shake_ = shakeLeft_ > 0 ? std::max(amplitude, 0.0f) : 0.0f;
}

Vec3 FollowCamera::desiredPosition(float heading) const {
    Vec3 tp = target->transform().position();
    return tp + Quat::euler(0, heading, 0) * Vec3{0, 0, -distance} + Vec3::up() * height;
}

// The target's change of velocity since the last frame: a jolt well beyond what driving,
// braking or a bump gives starts a shake that dies away over shakeTime.
Vec3 FollowCamera::shakeOffset(Vec3 tp, float dt) {
    if (dt <= 0) return {};
    // A snap is a jump, not a speed: the velocity is measured afresh over the next frame.
    if (snap_) {
        velocityKnown_ = false;
        shakeLeft_ = shake_ = 0;
        return {};
    }
    const Vec3 v = (tp - lastTargetPosition_) / dt;
    if (!velocityKnown_) {
        lastTargetVelocity_ = v;
        velocityKnown_ = true;
        return {};
    }
    const float jolt = (v - lastTargetVelocity_).length();
    lastTargetVelocity_ = v;
    if (shakeOnHit > 0 && jolt / dt > shakeOnHit && shakeTime > 0) {
        const float amplitude = shakeAmount * std::min(jolt / kHardestHit, 1.0f);
        shake(shakeTime, shakeLeft_ > 0 ? std::max(shake_, amplitude) : amplitude);
    }
    if (shakeLeft_ <= 0) {
        shake_ = 0;
        return {};
    }
    shakeLeft_ -= dt;
    shakeClock_ += dt;
    const float fade = std::max(shakeLeft_, 0.0f) / std::max(shakeSeconds_, 1e-4f);
    const float t = shakeClock_;
    const float a = shake_ * fade;
    return {a * std::sin(t * 53.0f), a * 0.7f * std::sin(t * 71.0f + 1.3f),
            a * 0.5f * std::sin(t * 61.0f + 2.1f)};
}

void FollowCamera::lateUpdate() {
    GameObject* t = target.get();
    if (!t) {
        if (!loggedTarget_) {
            logUnset("target");
            loggedTarget_ = true;
        }
        return;
    }
    loggedTarget_ = false;
    // The smoothing follows the camera's steady place, not last frame's jolt.
    transform().setPosition(transform().position() - shakeOffset_);
    shakeOffset_ = Vec3{};
    Vec3 tp = t->transform().position();
    if (t != lastTarget_ || mud::distance(tp, lastTargetPosition_) > snapDistance) snap_ = true;

    float dt = Time::deltaTime();
    float wantHeading = t->transform().eulerAngles().y;
    Vec3 pos;
    if (snap_) {
        heading_ = wantHeading;
        pos = desiredPosition(heading_);
    } else {
        heading_ = lerpAngle(heading_, wantHeading, approach(rotationDamping, dt));
        pos = lerp(transform().position(), desiredPosition(heading_), approach(damping, dt));
    }

    // Pull in along the line of sight when something solid is in the way: the ground on a
    // slope, a wall behind the vehicle.
    Vec3 look = tp + Vec3::up() * lookHeight;
    Vec3 toCamera = pos - look;
    float len = toCamera.length();
    if (len > kMinCameraDistance) {
        QueryFilter filter;
        filter.ignore = t;
        RaycastHit hit;
        Vec3 dir = toCamera / len;
        if (clearance > 0 ? Physics::sphereCast(look, clearance, dir, hit, len, filter)
                          : Physics::raycast(look, dir, len, hit, filter)) {
            pos = look + dir * std::max(hit.distance, kMinCameraDistance);
        }
    }
    shakeOffset_ = shakeOffset(tp, dt);
    transform().setPosition(pos + shakeOffset_);
    if (mud::distance(pos, look) > 1e-4f) transform().lookAt(look + shakeOffset_ * 0.5f);
    lastTarget_ = t;
    lastTargetPosition_ = tp;
    snap_ = false;
}

}  // namespace mud
