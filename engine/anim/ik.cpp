#include "engine/anim/ik.h"

#include <algorithm>
#include <cmath>

namespace mud {
namespace {

constexpr float kEpsilon = 1e-5f;

float angleOf(Vec3 u, Vec3 w) {
    const float d = dot(u.normalized(), w.normalized());
    return std::acos(std::clamp(d, -1.0f, 1.0f)) * kRad2Deg;
}

// Interior angle at the middle joint for sides `a` and `b` and the distance `c` across.
float lawOfCosines(float a, float b, float c) {
    return std::acos(std::clamp((a * a + b * b - c * c) / (2 * a * b), -1.0f, 1.0f)) * kRad2Deg;
}

// The shortest turn from one direction to another, exact for small angles too.
Quat swing(Vec3 from, Vec3 to) {
    const Vec3 u = from.normalized();
    const Vec3 w = to.normalized();
    const float d = dot(u, w);
    if (d < -1 + kEpsilon) {
        Vec3 axis = cross(u, Vec3::right());
        if (axis.sqrLength() < kEpsilon) axis = cross(u, Vec3::up());
        return Quat::angleAxis(180, axis);
    }
    const Vec3 c = cross(u, w);
    return Quat{c.x, c.y, c.z, 1 + d}.normalized();
}

}  // namespace

void solveTwoBoneIK(Transform& upper, Transform& lower, const Transform& end, Vec3 target,
                    Vec3 pole) {
    const Vec3 a = upper.position();
    const Vec3 b = lower.position();
    const Vec3 c = end.position();
    const float upperLength = distance(a, b);
    const float lowerLength = distance(b, c);
    if (upperLength < kEpsilon || lowerLength < kEpsilon) return;

    // Reach no further than the straight chain and no nearer than the folded one.
    const float reach =
        std::clamp(distance(a, target), std::fabs(upperLength - lowerLength) + kEpsilon,
                   upperLength + lowerLength - kEpsilon);

    // Elbow first: rotating (c - b) towards (a - b) closes the joint.
    Vec3 hinge = cross(c - b, a - b);
    if (hinge.sqrLength() < kEpsilon * kEpsilon) hinge = cross(c - b, -pole);
    if (hinge.sqrLength() < kEpsilon * kEpsilon) hinge = cross(c - b, Vec3::forward());
    if (hinge.sqrLength() < kEpsilon * kEpsilon) hinge = cross(c - b, Vec3::right());
    const float close = angleOf(a - b, c - b) - lawOfCosines(upperLength, lowerLength, reach);
    const Quat bend = Quat::angleAxis(close, hinge);
    lower.setRotation(bend * lower.rotation());

    // Then swing the whole chain about the upper joint onto the target.
    const Vec3 bentEnd = b + bend * (c - b);
    if (distance(a, target) < kEpsilon) return;
    upper.setRotation(swing(bentEnd - a, target - a) * upper.rotation());
}

}  // namespace mud
