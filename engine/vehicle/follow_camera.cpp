#include "engine/vehicle/follow_camera.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"

namespace mud {

namespace {
constexpr float kMinCameraDistance = 0.1f;
// Frame-rate independent share of the way to close in one frame.
float approach(float rate, float dt) {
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
    shakeAmplitude_ = amplitude;
}

Vec3 FollowCamera::desiredPosition(float heading) const {
    Vec3 tp = target->transform().position();
    return tp + Quat::euler(0, heading, 0) * Vec3{0, 0, -distance} + Vec3::up() * height;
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
    if (shakeLeft_ > 0 && dt > 0) {
        shakeLeft_ = std::max(shakeLeft_ - dt, 0.0f);
        const float k = shakeAmplitude_ * shakeLeft_ / std::max(shakeSeconds_, 1e-4f);
        const float w = shakeLeft_ * 60.0f;  // a few uneven wobbles, the same every time
        shakeOffset_ =
            Vec3{std::sin(w * 1.7f), std::sin(w * 2.3f + 1.0f), std::sin(w * 1.1f + 2.0f)} * k;
    }
    transform().setPosition(pos + shakeOffset_);
    if (mud::distance(pos, look) > 1e-4f) transform().lookAt(look);
    lastTarget_ = t;
    lastTargetPosition_ = tp;
    snap_ = false;
}

}  // namespace mud
