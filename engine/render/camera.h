#pragma once

#include "engine/core/registry.h"
#include "engine/math/vec.h"

namespace mud {

// A view into the scene. Of the enabled cameras on active objects, the one with the highest
// depth draws the frame (ties: the first found).
class Camera : public Component {
public:
    enum class Clear { Skybox, SolidColor };
    static void describe(Schema<Camera>& s);

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Clear clearFlags = Clear::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    float depth = 0;

    // The camera that draws this frame, or nullptr.
    static Camera* main();

    // For the current screen size.
    float aspect() const;
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;
    // Screen pixels (origin top left) and distance along the view axis; z < 0 behind.
    Vec3 worldToScreenPoint(Vec3 world) const;
    // A ray from the camera through a screen pixel: origin and unit direction.
    void screenPointToRay(Vec2 pixel, Vec3& origin, Vec3& direction) const;
};

}  // namespace mud
