/*
 * Moves the camera in world space from the wheel and arrow keys, then, while button 0 is held,
 * adds pointer motion to the stored yaw and pitch and writes both as the whole local rotation.
 */
#include "game/cameras/camera_movement.h"

#include "engine/core/input.h"
#include "engine/core/time.h"

namespace mud::game {

void CameraMovement::describe(Schema<CameraMovement>& s) {
    s.field("minY", &CameraMovement::minY);
    s.field("maxY", &CameraMovement::maxY);
    s.field("sensX", &CameraMovement::sensX);
    s.field("sensY", &CameraMovement::sensY);
}

void CameraMovement::update() {
    Transform& t = transform();
    const float dt = Time::deltaTime();

    // Not scaled by dt: the wheel still works while the game is paused.
    const float s = Input::getAxis("Mouse ScrollWheel") * zoomSpeed;
    // A wheel value of 1 at zoomSpeed 2 moves 2 up and 2 along world Z, whichever way the camera
    // faces.
    t.translate({0, s, s}, Space::World);

    struct Arrow {
        Key key;
        Vec3 direction;
    };
    static constexpr Arrow kArrows[] = {{Key::Right, {1, 0, 0}},
                                        {Key::Left, {-1, 0, 0}},
                                        {Key::Up, {0, 0, 1}},
                                        {Key::Down, {0, 0, -1}}};
    for (const Arrow& a : kArrows) {
        if (Input::getKey(a.key)) t.translate(a.direction * (speed * dt), Space::World);
    }

    if (!Input::getMouseButton(0)) return;
    rotationX += Input::getAxis("Mouse X") * sensX * dt;
    rotationY += Input::getAxis("Mouse Y") * sensY * dt;
    // Clamping the stored pitch, not just the written angle, means a drag past the limit leaves no
    // excess to undo before the view turns back.
    rotationY = clampf(rotationY, minY, maxY);
    t.setLocalEulerAngles({-rotationY, rotationX, 0});
}

}  // namespace mud::game
