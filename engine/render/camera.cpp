/*
 * Picks the camera that draws and converts between world space and screen pixels.
 * worldToScreenPoint() goes through viewMatrix() and projectionMatrix(), then divides by w;
 * screenPointToRay() goes the other way from the field of view and aspect, without inverting a
 * matrix. Nothing is cached: each call works from the current transform, fields and screen size.
 */
#include "engine/render/camera.h"

#include <cmath>

#include "engine/core/input.h"
#include "engine/core/world.h"

namespace mud {
namespace {

struct Vec4 {
    float x, y, z, w;
};

Vec4 mul(const Mat4& m, Vec3 p) {
    const float* a = m.m;
    return {a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12],
            a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13],
            a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14],
            a[3] * p.x + a[7] * p.y + a[11] * p.z + a[15]};
}

}  // namespace

void Camera::describe(Schema<Camera>& s) {
    s.field("fieldOfView", &Camera::fieldOfView);
    s.field("nearClipPlane", &Camera::nearClipPlane);
    s.field("farClipPlane", &Camera::farClipPlane);
    s.field("clearFlags", &Camera::clearFlags,
            {{"Skybox", Clear::Skybox}, {"SolidColor", Clear::SolidColor}});
    s.field("backgroundColor", &Camera::backgroundColor);
    s.field("depth", &Camera::depth);
}

Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* c : World::get().findObjectsOfType<Camera>()) {
        if (c->isActiveAndEnabled() && (!best || c->depth > best->depth)) best = c;
    }
    return best;
}

float Camera::aspect() const {
    int h = Screen::height();
    return h > 0 ? static_cast<float>(Screen::width()) / static_cast<float>(h) : 16.0f / 9.0f;
}

Mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    Quat q = t.rotation();
    Vec3 p = t.position();
    Vec3 r = q * Vec3::right(), u = q * Vec3::up(), f = q * Vec3::forward();
    Mat4 v;
    float* m = v.m;
    // The rows are the camera's axes, so the rotation is inverted by transposing it; the last
    // column moves the camera's position to the origin.
    m[0] = r.x, m[4] = r.y, m[8] = r.z, m[12] = -dot(r, p);
    m[1] = u.x, m[5] = u.y, m[9] = u.z, m[13] = -dot(u, p);
    m[2] = f.x, m[6] = f.y, m[10] = f.z, m[14] = -dot(f, p);
    m[3] = 0, m[7] = 0, m[11] = 0, m[15] = 1;
    return v;
}

// Left-handed: the view looks along +z, which maps to depth -1 at near and +1 at far.
Mat4 Camera::projectionMatrix() const {
    // A near plane of 0 becomes 0.0001, and a far plane at or before near is pushed just beyond
    // it, because f - n is a divisor below.
    float n = nearClipPlane > 1e-4f ? nearClipPlane : 1e-4f;
    float f = farClipPlane > n + 1e-3f ? farClipPlane : n + 1e-3f;
    float y = 1.0f / std::tan(fieldOfView * kDeg2Rad * 0.5f);
    Mat4 p;
    float* m = p.m;
    for (float& x : p.m) x = 0;
    m[0] = y / aspect();
    m[5] = y;
    m[10] = (f + n) / (f - n);
    // Puts view-space z into clip w, which drives the perspective divide and gives
    // worldToScreenPoint() its distance.
    m[11] = 1;
    m[14] = -2 * f * n / (f - n);
    return p;
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    Vec4 c = mul(projectionMatrix() * viewMatrix(), world);
    // Avoids dividing by zero in the camera's own plane. A negative w is kept, so points behind
    // the camera come out mirrored: check z before using x and y.
    float w = std::fabs(c.w) > 1e-6f ? c.w : 1e-6f;
    float sx = (c.x / w * 0.5f + 0.5f) * static_cast<float>(Screen::width());
    float sy = (0.5f - c.y / w * 0.5f) * static_cast<float>(Screen::height());
    return {sx, sy, c.w};
}

void Camera::screenPointToRay(Vec2 pixel, Vec3& origin, Vec3& direction) const {
    float w = static_cast<float>(Screen::width() > 0 ? Screen::width() : 1);
    float h = static_cast<float>(Screen::height() > 0 ? Screen::height() : 1);
    float nx = pixel.x / w * 2 - 1, ny = 1 - pixel.y / h * 2;
    float t = std::tan(fieldOfView * kDeg2Rad * 0.5f);
    Vec3 local{nx * t * aspect(), ny * t, 1};
    origin = transform().position();
    direction = (transform().rotation() * local).normalized();
}

}  // namespace mud
