/*
 * Adds the camera component types to the shared registry, each under a string equal to its class
 * name. The string stands apart from the type, so renaming a class does not change its registered
 * name.
 */
#include "engine/core/registry.h"
#include "game/cameras/axis_rotator.h"
#include "game/cameras/camera_movement.h"
#include "game/cameras/look_at_me.h"
#include "game/cameras/my_look_at.h"
#include "game/cameras/orbit_cam.h"
#include "game/cameras/rotate_around.h"
#include "game/cameras/smooth_mouse_look.h"

namespace mud::game {

void registerCamerasTypes() {
    Registry& r = Registry::get();
    r.add<CameraMovement>("CameraMovement");
    r.add<OrbitCam>("OrbitCam");
    r.add<AxisRotator>("AxisRotator");
    r.add<RotateAround>("RotateAround");
    r.add<SmoothMouseLook>("SmoothMouseLook");
    r.add<MyLookAt>("MyLookAt");
    r.add<LookAtMe>("LookAtMe");
}

}  // namespace mud::game
