#pragma once

#include <vector>

#include "engine/math/vec.h"

namespace mud {

// A path through control points, smoothed by a Catmull-Rom spline (the same curve the road
// ribbon draws) and sampled every `step` metres. Roads, rivers, fences, the route the
// autopilot follows and the terrain's flattening all measure along one of these.
class Polyline {
public:
    struct Nearest {
        float distance = 0;  // horizontal distance from the query point
        float along = 0;     // metres from the start
        Vec3 point;
    };

    Polyline() = default;
    // Through the control points in order; a path needs two or more.
    static Polyline smooth(const std::vector<Vec3>& controlPoints, float step = 2.0f);
    static Polyline straight(const std::vector<Vec3>& points);

    const std::vector<Vec3>& points() const { return points_; }
    // Metres from the start to each point.
    const std::vector<float>& distances() const { return along_; }
    bool empty() const { return points_.size() < 2; }
    float length() const { return along_.empty() ? 0 : along_.back(); }

    Vec3 pointAt(float along) const;
    // Unit horizontal direction of travel at `along`.
    Vec3 directionAt(float along) const;
    // Nearest point in the horizontal plane (x, z).
    Nearest nearest(Vec3 p) const;
    // As nearest, searching only from `hint` metres on, at most `window` metres ahead: a
    // vehicle's progress along its route, which never jumps to a later loop of the path.
    Nearest nearestFrom(Vec3 p, float hint, float window) const;

private:
    void measure();
    size_t segmentAt(float along) const;
    std::vector<Vec3> points_;
    std::vector<float> along_;
};

}  // namespace mud
