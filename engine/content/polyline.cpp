/*
 * Stores a path as points with a running total of distance, and answers queries by position along
 * it. smooth and straight fill the points and then call measure, on which the lookups depend.
 * Distances along the line ignore height, so a climb does not lengthen it, while the returned
 * points keep their interpolated height.
 */
#include "engine/content/polyline.h"

#include <algorithm>
#include <cmath>

namespace mud {
namespace {

// Passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the tangents, which is why
// neighbouring legs join smoothly.
Vec3 catmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

float flatDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Nearest point of segment ab to p, in x and z; t in 0..1 along it.
float segmentParam(Vec3 a, Vec3 b, Vec3 p) {
    float dx = b.x - a.x, dz = b.z - a.z;
    float len2 = dx * dx + dz * dz;
    // Ends that coincide in x and z would divide by zero; the start stands for the whole segment.
    if (len2 <= 0) return 0;
    return clampf(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0, 1);
}

}  // namespace

Polyline Polyline::smooth(const std::vector<Vec3>& pts, float step) {
    Polyline line;
    const size_t n = pts.size();
    step = std::max(step, 0.1f);
    for (size_t i = 0; i + 1 < n; ++i) {
        // The first and last legs lack an outer neighbour, so the end point is used twice.
        Vec3 p0 = pts[i == 0 ? 0 : i - 1], p1 = pts[i], p2 = pts[i + 1];
        Vec3 p3 = pts[i + 2 < n ? i + 2 : n - 1];
        // A leg of 10 with step 3 is cut into 4 parts, at t = 0, 0.25, 0.5 and 0.75. Its end is
        // left to the next leg, or to the final push_back, so no joint is stored twice.
        int steps = std::max(1, static_cast<int>(std::ceil(distance(p1, p2) / step)));
        for (int k = 0; k < steps; ++k) {
            line.points_.push_back(catmullRom(p0, p1, p2, p3, static_cast<float>(k) / steps));
        }
    }
    if (n) line.points_.push_back(pts.back());
    line.measure();
    return line;
}

Polyline Polyline::straight(const std::vector<Vec3>& points) {
    Polyline line;
    line.points_ = points;
    line.measure();
    return line;
}

void Polyline::measure() {
    along_.assign(points_.size(), 0);
    for (size_t i = 1; i < points_.size(); ++i) {
        along_[i] = along_[i - 1] + flatDistance(points_[i - 1], points_[i]);
    }
}

// Needs at least two points, since size - 2 would wrap below that; callers check first. With
// totals 0, 10, 25, a distance of 12 gives segment 1, and 25 is held to 1 as well.
size_t Polyline::segmentAt(float along) const {
    auto it = std::upper_bound(along_.begin(), along_.end(), along);
    size_t i = it == along_.begin() ? 0 : static_cast<size_t>(it - along_.begin()) - 1;
    return std::min(i, points_.size() - 2);
}

Vec3 Polyline::pointAt(float along) const {
    if (points_.empty()) return {};
    if (points_.size() == 1) return points_[0];
    along = clampf(along, 0, length());
    size_t i = segmentAt(along);
    float span = along_[i + 1] - along_[i];
    float t = span > 0 ? (along - along_[i]) / span : 0;
    return lerp(points_[i], points_[i + 1], t);
}

Vec3 Polyline::directionAt(float along) const {
    if (points_.size() < 2) return Vec3::forward();
    size_t i = segmentAt(clampf(along, 0, length()));
    Vec3 d = points_[i + 1] - points_[i];
    d.y = 0;
    Vec3 n = d.normalized();
    // A segment with no horizontal extent has no heading, so forward stands in.
    return n.sqrLength() > 0 ? n : Vec3::forward();
}

Polyline::Nearest Polyline::nearest(Vec3 p) const {
    return nearestFrom(p, 0, length());
}

// Searches forward from the segment holding hint and stops at the first that starts beyond hint +
// window. Segments are tested whole, so the result may lie a little outside that range: with
// points every 10, hint 12 and window 15 cover 10 to 30. Without points the distance stays
// infinite.
Polyline::Nearest Polyline::nearestFrom(Vec3 p, float hint, float window) const {
    Nearest best;
    best.distance = INFINITY;
    if (points_.empty()) return best;
    if (points_.size() == 1) return {flatDistance(p, points_[0]), 0, points_[0]};
    size_t first = segmentAt(std::max(hint, 0.0f));
    for (size_t i = first; i + 1 < points_.size(); ++i) {
        if (along_[i] > hint + window) break;
        float t = segmentParam(points_[i], points_[i + 1], p);
        Vec3 q = lerp(points_[i], points_[i + 1], t);
        float d = flatDistance(p, q);
        // The strict comparison keeps the earlier segment on a tie.
        if (d < best.distance) best = {d, lerpf(along_[i], along_[i + 1], t), q};
    }
    return best;
}

}  // namespace mud
