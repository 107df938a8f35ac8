/*
 * Captures the local rotation once at start, then rebuilds it every frame as that base times a
 * turn made from the clamped offsets. Since nothing accumulates, the turn does not drift, and a
 * local rotation written elsewhere is replaced at the next update.
 */
#include "game/cameras/smooth_mouse_look.h"

#include "engine/physics/rigidbody.h"
#include "game/cameras/clamp_angle.h"

namespace mud::game {

void SmoothMouseLook::describe(Schema<SmoothMouseLook>& s) {
    s.field("axes", &SmoothMouseLook::axes,
            {{"MouseXAndY", RotationAxes::MouseXAndY},
             {"MouseX", RotationAxes::MouseX},
             {"MouseY", RotationAxes::MouseY}});
    s.field("minimumX", &SmoothMouseLook::minimumX);
    s.field("maximumX", &SmoothMouseLook::maximumX);
    s.field("minimumY", &SmoothMouseLook::minimumY);
    s.field("maximumY", &SmoothMouseLook::maximumY);
}

float SmoothMouseLook::ClampAngle(float angle, float min, float max) {
    return clampAngle(angle, min, max);
}

void SmoothMouseLook::start() {
    if (auto* body = gameObject().getComponent<Rigidbody>()) body->freezeRotation = true;
    originalRotation = transform().localRotation();
}

void SmoothMouseLook::update() {
    const Vec3 up{0, 1, 0};
    Quat turn;
    switch (axes) {
        case RotationAxes::MouseXAndY:
            rotationX = ClampAngle(rotationX, minimumX, maximumX);
            // The clamped value is stored back, so with the default limits an offset set to 75
            // stays at 60 afterwards.
            rotationY = ClampAngle(rotationY, minimumY, maximumY);
            // The right-hand factor acts first: pitch about X, then yaw about the up axis of the
            // starting orientation.
            turn = Quat::angleAxis(rotationX, up) * Quat::angleAxis(rotationY, {-1, 0, 0});
            break;
        case RotationAxes::MouseX:
            rotationX = ClampAngle(rotationX, minimumX, maximumX);
            turn = Quat::angleAxis(rotationX, up);
            break;
        case RotationAxes::MouseY:
            rotationY = ClampAngle(rotationY, minimumY, maximumY);
            // A negative angle about +X equals a positive one about -X, so this pitches the same
            // way as the combined mode.
            turn = Quat::angleAxis(-rotationY, {1, 0, 0});
            break;
    }
    transform().setLocalRotation(originalRotation * turn);
}

}  // namespace mud::game
