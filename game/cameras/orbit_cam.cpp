/*
 * Takes its starting yaw and pitch from the placed transform. Each late update then turns drag
 * input into velocities, adds those to the angles, and rebuilds rotation and position from the
 * angles and the target. The velocities outlive the frame and decay, which gives the coasting.
 */
#include "game/cameras/orbit_cam.h"

#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "game/cameras/clamp_angle.h"

namespace mud::game {
namespace {
// Drag gain per frame, not per second: a higher frame rate turns the camera further.
constexpr float kDragGainPerFrame = 0.02f;
}  // namespace

void OrbitCam::describe(Schema<OrbitCam>& s) {
    s.field("target", &OrbitCam::target);
    s.field("distance", &OrbitCam::distance);
    s.field("xSpeed", &OrbitCam::xSpeed);
    s.field("ySpeed", &OrbitCam::ySpeed);
    s.field("yMinLimit", &OrbitCam::yMinLimit);
    s.field("yMaxLimit", &OrbitCam::yMaxLimit);
    s.field("smoothTime", &OrbitCam::smoothTime);
}

float OrbitCam::ClampAngle(float angle, float min, float max) {
    return clampAngle(angle, min, max);
}

void OrbitCam::start() {
    const Vec3 angles = transform().eulerAngles();
    rotationYAxis = angles.y;
    rotationXAxis = angles.x;
    // Stops physics from turning the body against the rotation written in `lateUpdate`.
    if (auto* body = gameObject().getComponent<Rigidbody>()) body->freezeRotation = true;
}

void OrbitCam::lateUpdate() {
    GameObject* centre = target.get();
    if (!centre) {
        if (!reportedUnset_) logUnset("target");
        reportedUnset_ = true;
        return;
    }
    reportedUnset_ = false;

    // The on-screen controls write these axes; the mouse itself does not turn this camera.
    if (Input::getMouseButton(0)) {
        // With xSpeed 120, an axis value of 1 adds 120 x 0.02 = 2.4 degrees per frame on each held
        // frame.
        velocityX += xSpeed * Input::virtualAxis("Mouse X") * kDragGainPerFrame;
        velocityY += ySpeed * Input::virtualAxis("Mouse Y") * kDragGainPerFrame;
    }
    rotationYAxis += velocityX;
    rotationXAxis -= velocityY;
    rotationXAxis = ClampAngle(rotationXAxis, yMinLimit, yMaxLimit);

    const Quat rotation = Quat::euler(rotationXAxis, rotationYAxis, 0);
    // Stepping back along the rotated Z axis keeps the target straight ahead; at zero yaw and
    // pitch the camera sits `distance` below the target's z.
    const Vec3 position = centre->transform().position() + rotation * Vec3{0, 0, -distance};
    transform().setRotation(rotation);
    transform().setPosition(position);

    // Capped at 1 so a long frame stops the velocities instead of reversing them: with smoothTime
    // 2, that is 0.5 seconds or more.
    const float t = clampf(Time::deltaTime() * smoothTime, 0, 1);
    velocityX = lerpf(velocityX, 0, t);
    velocityY = lerpf(velocityY, 0, t);
}

}  // namespace mud::game
